// An environment variable set for the life of an object.
#pragma once

#include <QByteArray>

// Sets the variable (a null value unsets it) and puts back what was there at the end. Objects for the same
// variable must end in the reverse order of their start.
class TEnvVar {
public:
    TEnvVar(const char* name, const QByteArray& value);
    ~TEnvVar();
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* fName;
    QByteArray fOld;
};
