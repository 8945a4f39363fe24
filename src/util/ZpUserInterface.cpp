#include "util/ZpUserInterface.h"

#include <atomic>

namespace {
IZpUserInterface gDefaultInterface;
std::atomic<IZpUserInterface*> gInterface{nullptr};
} // namespace

void SetUserInterface(IZpUserInterface* ui) {
    gInterface.store(ui);
}

IZpUserInterface& UserInterface() {
    IZpUserInterface* ui = gInterface.load();
    return ui ? *ui : gDefaultInterface;
}
