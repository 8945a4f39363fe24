// The keyword lists of one XMP packet, read only where the packet's form leaves no doubt about what
// ExifTool reads from it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

struct TXmpLists {
    QStringList Subject;      // dc:subject items, empty ones included
    QStringList Hierarchical; // lr:hierarchicalSubject items, likewise
    int SubjectPlaces = 0;    // how many times the packet names dc:subject
    int HierarchicalPlaces = 0;
    bool HasOrientation = false; // an orientation property of any namespace
    QString ExtendedGuid;        // xmpNote:HasExtendedXMP, when named
};

// Adds what the packet holds to lists. False, with the reason, when the packet is not certain to read the
// same as ExifTool reads it.
bool ReadXmpLists(QByteArrayView packet, TXmpLists& lists, QString& reason);
