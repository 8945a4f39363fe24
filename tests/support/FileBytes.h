// Reading and writing whole files in tests.
#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a file; empty when it cannot be read.
QByteArray ReadAll(const QString& path);
// The bytes of a fixture in tests/data, name relative to that folder. A fixture that cannot be read is a
// broken checkout: the test program stops.
QByteArray FixtureBytes(const QString& name);
// Writes the file anew, making its folder first; fails the running test when it cannot be written whole.
void WriteAll(const QString& path, const QByteArray& bytes = QByteArray());
