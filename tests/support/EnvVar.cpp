/*
 * The old value is read before the change; null means unset both when setting and when restoring.
 */
#include "support/EnvVar.h"

#include <QtGlobal>

TEnvVar::TEnvVar(const char* name, const QByteArray& value) : fName(name), fOld(qgetenv(name)) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

TEnvVar::~TEnvVar() {
    if (fOld.isNull())
        qunsetenv(fName);
    else
        qputenv(fName, fOld);
}
