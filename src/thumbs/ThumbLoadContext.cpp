#include "thumbs/ThumbLoadContext.h"

#include <QStandardPaths>

// Until the settings object exists: the default cache place and the default size and method.
std::shared_ptr<const TThumbLoadContext> CurrentThumbLoadContext() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/ZP_CACHE/";
    return TThumbLoadContext::Make(root + "T200_200/", 200, 200, 1);
}
