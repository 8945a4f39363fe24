/*
 * Every call to the user interface goes through one installed pointer, falling back to a static
 * do-nothing instance while none is set; notices go to a separate handler when one is installed,
 * else to a warning message box.
 */
#include "util/ZpUserInterface.h"

#include <atomic>
#include <utility>

namespace {
IZpUserInterface gDefaultInterface;
std::atomic<IZpUserInterface*> gInterface{nullptr};
TNoticeHandler gNoticeHandler;
} // namespace

void IZpUserInterface::ShowNotice(const QString& summary, const QString& details) {
    if (gNoticeHandler)
        gNoticeHandler(summary, details);
    else
        ShowMessage(details.isEmpty() ? summary : details, TMessageKind::Warning);
}

void SetNoticeHandler(TNoticeHandler handler) {
    gNoticeHandler = std::move(handler);
}

void SetUserInterface(IZpUserInterface* ui) {
    gInterface.store(ui);
}

IZpUserInterface& UserInterface() {
    IZpUserInterface* ui = gInterface.load();
    return ui ? *ui : gDefaultInterface;
}
