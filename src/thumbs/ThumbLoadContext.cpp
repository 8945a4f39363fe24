#include "thumbs/ThumbLoadContext.h"

#include "settings/Settings.h"

std::shared_ptr<const TThumbLoadContext> CurrentThumbLoadContext() {
    TSettings& settings = Settings();
    return TThumbLoadContext::Make(settings.FolderThumbs(), settings.BMP_WIDTH(), settings.BMP_HEIGHT(),
                                   settings.CreateThumbsMethod());
}
