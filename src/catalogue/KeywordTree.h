// TKeywordTree: the vocabulary's hierarchy. A keyword may stand under a parent (Places > France >
// Paris), carry synonyms, and be a grouping only that is never written into photographs.
//
// Keyword list files in the Lightroom form hold such a tree: UTF-8, one keyword a line, every level one
// tab deeper than its parent, "{synonym}" lines one level under their keyword, "[name]" for a keyword
// that is not written. A file read and written back unchanged gives the same bytes: the order of the
// entries, the line breaks (LF or CR LF) and a byte-order mark are kept as read.
//
// The same name may stand in several branches (Paris under France and under Texas); siblings are one
// keyword when they are equal ignoring letter case, the spelling met first winning.
#pragma once

#include "catalogue/KeywordEdit.h"
#include "catalogue/ZpStringList.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

class TKeywordTree {
public:
    // A node of the tree, referred to by its index, which stays valid until Clear (nodes are never
    // erased: a removed node is unlinked and left unused, so indexes held by views stay safe).
    struct TNode {
        QString Name;
        int Parent = -1; // -1: top level
        std::vector<int> Children;
        QStringList Synonyms;
        bool Written = true; // false: a grouping only
        bool Removed = false;
    };

    // How the tree's file looked when read; a write gives it back the same way.
    struct TFileStyle {
        bool Bom = false;
        bool CrLf = false;
        bool FinalBreak = true; // the last line ends with a line break
    };

    int Count() const; // nodes in the tree
    bool IsEmpty() const { return Count() == 0; }
    const TNode& Node(int index) const { return fNodes.at(static_cast<std::size_t>(index)); }
    const std::vector<int>& TopLevel() const { return fTop; }
    const std::vector<int>& Children(int parent) const { return parent < 0 ? fTop : Node(parent).Children; }
    void Clear();

    // The child of parent (-1: top level) that is the same keyword as name, or -1.
    int FindChild(int parent, const QString& name) const;
    // That child, made when missing (placed among its siblings by keyword order). A name that is empty
    // or holds the path separator "|" is refused with -1.
    int AddChild(int parent, const QString& name);
    // The same, made as the last of its siblings: the order of a file read.
    int AppendChild(int parent, const QString& name);
    // The node at the end of a path of names from the top, made as needed; -1 for an empty path or a
    // refused name.
    int AddPath(const QStringList& path);
    // A hierarchical entry as photos keep it: "Places|France|Paris".
    int AddHierarchical(const QString& entry);
    // Every node with this name, in any branch.
    std::vector<int> FindAll(const QString& name) const;

    // The folded names (ZpFoldText) of every node.
    QSet<QString> FoldedNames() const;
    // The names from the top down to node.
    QStringList Path(int node) const;
    // The path as shown to the user: "Places > France".
    QString PathText(int node) const;
    // node and every node under it.
    std::vector<int> Subtree(int node) const;
    // The names of the written keywords at and under every node named name; empty when there is none.
    TZpStringList BranchKeywords(const QString& name) const;
    // The same for the branches at these nodes.
    TZpStringList BranchKeywords(const std::vector<int>& tops) const;
    // The written keywords of the whole tree.
    TZpStringList WrittenKeywords() const;

    // What writing the keyword at node writes beside it: the names above it, and as asked its written
    // parents (nearest first) and its synonyms. Nothing for a grouping only, which is not written at all.
    TKeywordLinks LinksOf(int node, bool parents, bool synonyms) const;
    // The links of these keywords, each by its node: the one of preferred with its name, else the only
    // node with its name. A name in several branches, none of them preferred, gets none: where it
    // belongs is not known, so it is written alone.
    TKeywordHierarchy HierarchyOf(const QStringList& keywords, bool parents, bool synonyms,
                                  const std::vector<int>& preferred = {}) const;

    // Moves node under newParent (-1: top level). Refused (false) when newParent is node or under it,
    // or when newParent already has a child that is the same keyword.
    bool Move(int node, int newParent);
    // Renames node; refused when a sibling is already that keyword or the name is not allowed.
    bool Rename(int node, const QString& name);
    void SetWritten(int node, bool written);
    void AddSynonym(int node, const QString& synonym);
    // Unlinks node and everything under it.
    void Remove(int node);

    // Merges another tree in: nodes that are the same keyword under the same parent become one, the
    // spelling, the written mark and the place of the node already here winning; synonyms are joined.
    void Merge(const TKeywordTree& other);

    TFileStyle Style;

private:
    int NewNode(int parent, const QString& name);
    // The child of parent named name, made when there is none: in keyword order, or last.
    int FindOrMakeChild(int parent, const QString& name, bool inKeywordOrder);
    void MergeChildren(const TKeywordTree& other, int otherParent, int parent);
    static QString Key(int parent, const QString& name);

    std::vector<TNode> fNodes;
    std::vector<int> fTop;
    int fCount = 0;
    QHash<QString, int> fByParentAndName; // Key(parent, name) -> node
};

// The bytes of a keyword list file in the Lightroom form.
QByteArray EncodeLightroomKeywords(const TKeywordTree& tree);
// Reads such a file into tree (cleared first). False, with a message naming the line in Error, for
// bytes that are not UTF-8 or a line that is not well formed; tree is then left empty.
bool DecodeLightroomKeywords(const QByteArray& bytes, TKeywordTree& tree, QString* Error = nullptr);
// The same through a file; a failed write leaves an old file whole.
bool SaveLightroomKeywordFile(const QString& fileName, const TKeywordTree& tree, QString* Error = nullptr);
bool LoadLightroomKeywordFile(const QString& fileName, TKeywordTree& tree, QString* Error = nullptr);
