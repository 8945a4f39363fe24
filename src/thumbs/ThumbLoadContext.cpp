/*
 * Works out the box in device pixels for the current screen ratio and picks the size folder of
 * that box.
 */
#include "thumbs/ThumbLoadContext.h"

#include "settings/Settings.h"

#include <cmath>

QSize ThumbDeviceBox(int Width, int Height, double PixelRatio) {
    // Fractional ratios (1.25, 1.5) round up, so that a picture is never stretched to fill its cell.
    const double ratio = std::isfinite(PixelRatio) && PixelRatio > 1.0 ? std::min(PixelRatio, 8.0) : 1.0;
    // The 1e-6 keeps float error from adding a pixel to an exact product, while 150 × 1.25 = 187.5
    // still rounds up to 188.
    return {static_cast<int>(std::ceil(Width * ratio - 1e-6)),
            static_cast<int>(std::ceil(Height * ratio - 1e-6))};
}

std::shared_ptr<const TThumbLoadContext> CurrentThumbLoadContext(double PixelRatio) {
    TSettings& settings = Settings();
    const QSize box = ThumbDeviceBox(settings.BMP_WIDTH(), settings.BMP_HEIGHT(), PixelRatio);
    // A box equal to the configured size keeps the configured folder; 200 × 200 at ratio 2 gives
    // FolderThumbsRoot + "T400_400/".
    const QString folder =
        box == QSize(settings.BMP_WIDTH(), settings.BMP_HEIGHT())
            ? settings.FolderThumbs()
            : settings.FolderThumbsRoot() + QStringLiteral("T%1_%2/").arg(box.width()).arg(box.height());
    return TThumbLoadContext::Make(folder, box.width(), box.height(), settings.CreateThumbsMethod());
}
