#include "catalogue/CatalogueTypes.h"

QString TThumbSize::Description() const {
    return QStringLiteral("%1 x %2").arg(fWidth).arg(fHeight);
}
