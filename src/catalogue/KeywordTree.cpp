/*
 * Keeps a keyword vocabulary as a tree of nodes in one vector, addressed by index, where parent -1
 * means the top level. A hash from the parent and the folded name finds a child and keeps sibling
 * names unique ignoring case. Removed nodes stay in the vector, only marked, so every index stays
 * valid, while fCount counts the live ones. The tree gives the links and branch keywords that
 * writing and filtering need. It reads and writes a tab-indented text list, where [name] marks a
 * keyword that is not written and {name} a synonym. Style records the mark, the line ending and
 * the final break, so a file read and saved again comes out the same way.
 */
#include "catalogue/KeywordTree.h"

#include "settings/TextFile.h"

#include <QDir>

namespace {

// A name the tree can hold: something besides blanks, and no "|", which separates the levels of
// the hierarchical entries photos keep.
bool AllowedName(const QString& name) {
    // Names are refused when blank or when they contain "|".
    return !name.trimmed().isEmpty() && !name.contains(u'|');
}

} // namespace

QString TKeywordTree::Key(int parent, const QString& name) {
    // The separator stops the parent number from running into the name. Without it, parent 1 with
    // name "2x" and parent 12 with name "x" would both give "12x".
    return QString::number(parent) + QChar(0x1F) + ZpFoldText(name);
}

int TKeywordTree::Count() const {
    return fCount;
}

void TKeywordTree::Clear() {
    fNodes.clear();
    fTop.clear();
    fByParentAndName.clear();
    fCount = 0;
    // Style is reset as well, so a later Merge into this empty tree takes the other tree's style.
    Style = {};
}

int TKeywordTree::FindChild(int parent, const QString& name) const {
    return fByParentAndName.value(Key(parent, name), -1);
}

// The node is entered in the hash and counted, but not linked into any sibling list; every caller
// must do that itself.
int TKeywordTree::NewNode(int parent, const QString& name) {
    const int index = static_cast<int>(fNodes.size());
    TNode node;
    node.Name = name;
    node.Parent = parent;
    fNodes.push_back(std::move(node));
    fByParentAndName.insert(Key(parent, name), index);
    ++fCount;
    return index;
}

int TKeywordTree::AddChild(int parent, const QString& name) {
    return FindOrMakeChild(parent, name, true);
}

int TKeywordTree::AppendChild(int parent, const QString& name) {
    return FindOrMakeChild(parent, name, false);
}

// An existing sibling with the same name ignoring case is returned as it is, keeping its own
// spelling. A name that is not allowed gives -1.
int TKeywordTree::FindOrMakeChild(int parent, const QString& name, bool inKeywordOrder) {
    if (!AllowedName(name))
        return -1;
    const int found = FindChild(parent, name);
    if (found >= 0)
        return found;
    const int index = NewNode(parent, name);
    std::vector<int>& siblings = parent < 0 ? fTop : fNodes[static_cast<std::size_t>(parent)].Children;
    if (!inKeywordOrder) {
        siblings.push_back(index);
        return index;
    }
    // A keyword made here (by the user, from photos) takes its place in keyword order; the siblings read
    // from a file keep the file's order around it.
    auto at = siblings.begin();
    // The new node goes before the first sibling that does not sort below it. With siblings Apple
    // and Pear, Banana goes between them. With unsorted siblings Zoo and Ant, Cat stops at Zoo and
    // goes first.
    while (at != siblings.end() && ZpCompareText(fNodes[static_cast<std::size_t>(*at)].Name, name) < 0)
        ++at;
    siblings.insert(at, index);
    return index;
}

// An empty path gives -1. If a name partway along is refused, the levels already made stay in the
// tree.
int TKeywordTree::AddPath(const QStringList& path) {
    int node = -1;
    for (const QString& name : path) {
        node = AddChild(node, name);
        if (node < 0)
            return -1;
    }
    return node;
}

int TKeywordTree::AddHierarchical(const QString& entry) {
    // "Places|France|Paris" becomes three levels. An empty level, as in "a||b", is refused and the
    // result is -1.
    return AddPath(entry.split(u'|'));
}

// Every node is scanned, removed ones skipped, so this costs time in proportion to the whole tree.
std::vector<int> TKeywordTree::FindAll(const QString& name) const {
    std::vector<int> found;
    for (std::size_t i = 0; i < fNodes.size(); ++i)
        if (!fNodes[i].Removed && ZpSameText(fNodes[i].Name, name))
            found.push_back(static_cast<int>(i));
    return found;
}

QSet<QString> TKeywordTree::FoldedNames() const {
    QSet<QString> names;
    for (const TNode& node : fNodes)
        if (!node.Removed)
            names.insert(ZpFoldText(node.Name));
    return names;
}

QStringList TKeywordTree::Path(int node) const {
    QStringList path;
    // The walk climbs the parents and prepends each name, so the top of the tree comes first.
    for (; node >= 0; node = Node(node).Parent)
        path.prepend(Node(node).Name);
    return path;
}

// A node that is -1, removed or not written has no links. For Paris under Places > France, Above
// is [Places, France]. The written parents go into Also nearest first, then the synonyms that Also
// does not already hold.
TKeywordLinks TKeywordTree::LinksOf(int node, bool parents, bool synonyms) const {
    TKeywordLinks links;
    if (node < 0 || Node(node).Removed || !Node(node).Written)
        return links;
    links.Above = Path(node);
    links.Above.removeLast();
    if (parents)
        for (int up = Node(node).Parent; up >= 0; up = Node(up).Parent)
            if (Node(up).Written)
                links.Also << Node(up).Name;
    if (synonyms)
        for (const QString& synonym : Node(node).Synonyms)
            if (!IsTextInList(links.Also, synonym))
                links.Also << synonym;
    return links;
}

TKeywordHierarchy TKeywordTree::HierarchyOf(const QStringList& keywords, bool parents, bool synonyms,
                                            const std::vector<int>& preferred) const {
    TKeywordHierarchy hierarchy;
    for (const QString& keyword : keywords) {
        int node = -1;
        // The last preferred node with a matching name wins. When none matches, a keyword found
        // only once in the tree is used. A name held by two or more nodes gets no links and is
        // written alone.
        for (int p : preferred)
            if (p >= 0 && p < static_cast<int>(fNodes.size()) && !Node(p).Removed &&
                ZpSameText(Node(p).Name, keyword))
                node = p;
        if (node < 0) {
            const std::vector<int> all = FindAll(keyword);
            if (all.size() == 1)
                node = all.front();
        }
        const TKeywordLinks links = LinksOf(node, parents, synonyms);
        // A keyword is only entered when it brings something; a top-level keyword without written
        // parents or synonyms is left out.
        if (!links.Above.isEmpty() || !links.Also.isEmpty())
            hierarchy.insert(ZpFoldText(keyword), links);
    }
    return hierarchy;
}

QString TKeywordTree::PathText(int node) const {
    return Path(node).join(QStringLiteral(" > "));
}

std::vector<int> TKeywordTree::Subtree(int node) const {
    // The walk is breadth first and starts with the node itself, so the result is never empty.
    std::vector<int> nodes{node};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (int child : Node(nodes[i]).Children)
            nodes.push_back(child);
    return nodes;
}

TZpStringList TKeywordTree::BranchKeywords(const QString& name) const {
    return BranchKeywords(FindAll(name));
}

TZpStringList TKeywordTree::BranchKeywords(const std::vector<int>& tops) const {
    TZpStringList keywords;
    QStringList names;
    // Only written nodes are collected, from each top's whole subtree. FindAll has already left
    // out removed tops.
    for (int top : tops)
        for (int node : Subtree(top))
            if (Node(node).Written)
                names.append(Node(node).Name);
    keywords.AddStrings(names);
    return keywords;
}

TZpStringList TKeywordTree::WrittenKeywords() const {
    QStringList names;
    for (const TNode& node : fNodes)
        if (!node.Removed && node.Written)
            names.append(node.Name);
    return TZpStringList(names);
}

bool TKeywordTree::Move(int node, int newParent) {
    // A move is refused for a removed node and for a move to the parent it already has.
    if (node < 0 || Node(node).Removed || Node(node).Parent == newParent)
        return false;
    // A node cannot go under itself or under one of its descendants, such as moving Places under
    // its grandchild Paris.
    for (int up = newParent; up >= 0; up = Node(up).Parent)
        if (up == node)
            return false;
    // A move is also refused when the new parent already has a child of that name ignoring case.
    if (FindChild(newParent, Node(node).Name) >= 0)
        return false;
    TNode& moved = fNodes[static_cast<std::size_t>(node)];
    std::vector<int>& from =
        moved.Parent < 0 ? fTop : fNodes[static_cast<std::size_t>(moved.Parent)].Children;
    std::erase(from, node);
    fByParentAndName.remove(Key(moved.Parent, moved.Name));
    const QString name = moved.Name;
    // Re-link it through AddChild's placing, without making a new node.
    std::vector<int>& to = newParent < 0 ? fTop : fNodes[static_cast<std::size_t>(newParent)].Children;
    auto at = to.begin();
    while (at != to.end() && ZpCompareText(fNodes[static_cast<std::size_t>(*at)].Name, name) < 0)
        ++at;
    to.insert(at, node);
    fNodes[static_cast<std::size_t>(node)].Parent = newParent;
    fByParentAndName.insert(Key(newParent, name), node);
    return true;
}

// Renaming to a name that differs only in case, such as "paris" to "Paris", is allowed because the
// only match is the node itself. The node keeps its place among its siblings.
bool TKeywordTree::Rename(int node, const QString& name) {
    if (!AllowedName(name))
        return false;
    TNode& renamed = fNodes.at(static_cast<std::size_t>(node));
    const int same = FindChild(renamed.Parent, name);
    if (same >= 0 && same != node)
        return false;
    fByParentAndName.remove(Key(renamed.Parent, renamed.Name));
    renamed.Name = name;
    fByParentAndName.insert(Key(renamed.Parent, name), node);
    return true;
}

void TKeywordTree::SetWritten(int node, bool written) {
    fNodes.at(static_cast<std::size_t>(node)).Written = written;
}

void TKeywordTree::AddSynonym(int node, const QString& synonym) {
    QStringList& synonyms = fNodes.at(static_cast<std::size_t>(node)).Synonyms;
    // Empty synonyms and ones the node already has are ignored.
    if (!synonym.isEmpty() && IndexOfTextInList(synonyms, synonym) < 0)
        synonyms.append(synonym);
}

// Only the top node is unlinked from its parent. Its descendants are marked removed and dropped
// from the hash, and each one lowers fCount.
void TKeywordTree::Remove(int node) {
    TNode& removed = fNodes.at(static_cast<std::size_t>(node));
    std::vector<int>& from =
        removed.Parent < 0 ? fTop : fNodes[static_cast<std::size_t>(removed.Parent)].Children;
    std::erase(from, node);
    for (int n : Subtree(node)) {
        TNode& gone = fNodes[static_cast<std::size_t>(n)];
        fByParentAndName.remove(Key(gone.Parent, gone.Name));
        gone.Removed = true;
        --fCount;
    }
}

void TKeywordTree::Merge(const TKeywordTree& other) {
    // A list imported into an empty tree is exported the way it came.
    if (IsEmpty())
        Style = other.Style;
    MergeChildren(other, -1, -1);
}

// Nodes are matched by name ignoring case. An existing node keeps its spelling and its Written
// flag, takes the other node's synonyms, and then has its children merged in the same way.
void TKeywordTree::MergeChildren(const TKeywordTree& other, int otherParent, int parent) {
    for (int otherChild : other.Children(otherParent)) {
        const TNode& from = other.Node(otherChild);
        int here = FindChild(parent, from.Name);
        if (here < 0) {
            // New here: it keeps its place after the siblings already present, as the other tree had it.
            here = NewNode(parent, from.Name);
            (parent < 0 ? fTop : fNodes[static_cast<std::size_t>(parent)].Children).push_back(here);
            fNodes[static_cast<std::size_t>(here)].Written = from.Written;
        }
        for (const QString& synonym : from.Synonyms)
            AddSynonym(here, synonym);
        MergeChildren(other, otherChild, here);
    }
}

QByteArray EncodeLightroomKeywords(const TKeywordTree& tree) {
    QByteArray bytes;
    if (tree.Style.Bom)
        bytes += "\xEF\xBB\xBF";
    const QByteArray eol = tree.Style.CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    // Depth first, each keyword before its synonyms and then its children, as Lightroom lists them.
    struct TVisit {
        int Node;
        int Depth;
    };
    // The children are pushed in reverse, so popping the stack visits them in their stored order.
    std::vector<TVisit> stack;
    for (auto it = tree.TopLevel().rbegin(); it != tree.TopLevel().rend(); ++it)
        stack.push_back({*it, 0});
    while (!stack.empty()) {
        const TVisit visit = stack.back();
        stack.pop_back();
        const TKeywordTree::TNode& node = tree.Node(visit.Node);
        const QByteArray tabs(visit.Depth, '\t');
        bytes += tabs;
        // Under Places, for example, a written child at depth 1 is written as a tab then "France".
        // A child that is not written is written as a tab then "[France]".
        bytes += node.Written ? node.Name.toUtf8() : '[' + node.Name.toUtf8() + ']';
        bytes += eol;
        for (const QString& synonym : node.Synonyms) {
            bytes += tabs;
            bytes += '\t';
            bytes += '{' + synonym.toUtf8() + '}';
            bytes += eol;
        }
        for (auto it = node.Children.rbegin(); it != node.Children.rend(); ++it)
            stack.push_back({*it, visit.Depth + 1});
    }
    // When the file read had no final break, the last line ending is cut off again.
    if (!tree.Style.FinalBreak && bytes.endsWith(eol))
        bytes.chop(eol.size());
    return bytes;
}

bool DecodeLightroomKeywords(const QByteArray& bytes, TKeywordTree& tree, QString* Error) {
    tree.Clear();
    // Any failure clears the tree, so a bad file never leaves a partly read tree behind.
    const auto fail = [&](qsizetype line, const QString& why) {
        tree.Clear();
        if (Error)
            *Error = QStringLiteral("Line %1: %2").arg(line).arg(why);
        return false;
    };
    qsizetype pos = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        tree.Style.Bom = true;
        pos = 3;
    }
    bool styleSeen = false;
    // The node last read at each depth: a line may go at most one level deeper than the one above.
    std::vector<int> open;
    qsizetype lineNumber = 0;
    const qsizetype size = bytes.size();
    while (pos < size) {
        ++lineNumber;
        qsizetype end = bytes.indexOf('\n', pos);
        const bool broken = end >= 0;
        if (!broken)
            end = size;
        qsizetype stop = end;
        if (stop > pos && bytes.at(stop - 1) == '\r')
            --stop;
        // The first line that has a break decides between CR LF and LF. FinalBreak ends up true
        // only when the last line had its own break.
        if (broken && !styleSeen) {
            tree.Style.CrLf = stop != end;
            styleSeen = true;
        }
        tree.Style.FinalBreak = broken;
        const QByteArrayView raw(bytes.constData() + pos, stop - pos);
        pos = end + 1;
        QString line;
        if (!DecodeUtf8Strict(raw.toByteArray(), line))
            return fail(lineNumber, QStringLiteral("the line is not valid UTF-8 text."));
        if (line.trimmed().isEmpty())
            continue; // blank lines separate nothing in a keyword list
        qsizetype depth = 0;
        while (depth < line.size() && line.at(depth) == u'\t')
            ++depth;
        const QString text = line.mid(depth);
        if (text.startsWith(u'{')) {
            if (!text.endsWith(u'}') || text.size() < 3)
                return fail(lineNumber, QStringLiteral("a synonym is written {synonym}."));
            // A synonym at depth d belongs to the keyword open at depth d-1, so d must be at least
            // 1 and at most open.size().
            if (depth == 0 || static_cast<std::size_t>(depth) > open.size())
                return fail(lineNumber, QStringLiteral("a synonym must stand one tab under its keyword."));
            tree.AddSynonym(open[static_cast<std::size_t>(depth - 1)], text.mid(1, text.size() - 2));
            continue;
        }
        // With keywords open at depths 0 and 1, a line at depth 2 is accepted and one at depth 3
        // is refused.
        if (static_cast<std::size_t>(depth) > open.size())
            return fail(lineNumber,
                        QStringLiteral("the keyword is indented more than one tab deeper than the "
                                       "keyword above it."));
        bool written = true;
        QString name = text;
        if (text.startsWith(u'[')) {
            if (!text.endsWith(u']') || text.size() < 3)
                return fail(lineNumber,
                            QStringLiteral("a keyword that is not written is written [keyword]."));
            name = text.mid(1, text.size() - 2);
            written = false;
        }
        if (name.contains(u'|'))
            return fail(lineNumber, QStringLiteral("a keyword cannot hold the character |."));
        if (name.trimmed().isEmpty())
            return fail(lineNumber, QStringLiteral("the keyword is empty."));
        const int parent = depth == 0 ? -1 : open[static_cast<std::size_t>(depth - 1)];
        // A keyword repeated under the same parent reuses the first node and keeps that node's
        // Written flag.
        int node = tree.FindChild(parent, name);
        if (node < 0) {
            // The file's order is kept: appended, not placed by keyword order.
            node = tree.AppendChild(parent, name);
            tree.SetWritten(node, written);
        }
        // Deeper open levels are dropped, so the lines that follow attach under this node or above
        // it.
        open.resize(static_cast<std::size_t>(depth));
        open.push_back(node);
    }
    // A file without any line break is given LF endings.
    if (!styleSeen)
        tree.Style.CrLf = false;
    return true;
}

bool SaveLightroomKeywordFile(const QString& fileName, const TKeywordTree& tree, QString* Error) {
    QString reason;
    if (WriteWholeFile(fileName, EncodeLightroomKeywords(tree), &reason))
        return true;
    if (Error)
        *Error =
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason);
    return false;
}

bool LoadLightroomKeywordFile(const QString& fileName, TKeywordTree& tree, QString* Error) {
    // The tree is cleared first, so a file that cannot be opened also leaves it empty.
    tree.Clear();
    QByteArray bytes;
    QString reason;
    if (!ReadWholeFile(fileName, bytes, &reason)) {
        if (Error)
            *Error =
                QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    }
    if (!DecodeLightroomKeywords(bytes, tree, &reason)) {
        if (Error)
            *Error = QStringLiteral("Cannot read file \"%1\".\n%2")
                         .arg(QDir::toNativeSeparators(fileName), reason);
        return false;
    }
    return true;
}
