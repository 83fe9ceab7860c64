#pragma once
// A read-only XML document tree for the gate's answers.
//
// The document is read with libxml2 and copied into plain nodes, so callers
// never touch the library. Reading is safe for text from the network: nothing
// is fetched from the network or the disk (no external DTD, no external
// entity), and entities declared in the document are not expanded: a
// reference to one stays a node of kind EntityReference without children. The
// encoding is the one the document declares (UTF-8 without a declaration);
// a byte-order mark goes before any declaration.
// CDATA sections stay nodes of their own; text nodes of blanks only between
// elements are dropped.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

namespace vx::xml {

enum class NodeKind { Element, Text, CData, ProcessingInstruction, Comment, EntityReference, Other };

class Node {
public:
    NodeKind kind = NodeKind::Other;
    // Element and processing-instruction name as written (with its prefix);
    // "#text", "#cdata-section", "#comment" for the others.
    QString name;
    // Text of a text, CDATA, comment or processing-instruction node.
    QString value;
    QList<QPair<QString, QString>> attributes; // in document order
    const Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    bool hasChildren() const { return !children.empty(); }
    // An element whose children are all text nodes (or none).
    bool isTextOnly() const;
    // The joined text of a text-only element.
    QString text() const;
    bool hasAttribute(const QString& name) const;
    QString attribute(const QString& name) const;
};

class Document {
public:
    // Parses the bytes; false (with the parser's reason) when they are not
    // well-formed XML. A failed load leaves no document element.
    bool load(const QByteArray& bytes, QString* error = nullptr);
    const Node* documentElement() const { return m_root.get(); }

private:
    std::unique_ptr<Node> m_root;
};

} // namespace vx::xml
