#pragma once
// Reading the gate's XML answers: as a stream of events (read), or into a
// read-only tree built from those events (Document).
//
// The document is read with libxml2 without keeping the library's tree, so
// callers never touch the library and a large answer costs little beyond its
// own bytes and what the caller keeps. Reading is safe for text from the
// network: nothing is fetched from the network or the disk (no external DTD,
// no external entity), and entities declared in the document are not
// expanded: a reference to one stays a node of kind EntityReference without
// children. The encoding is the one the document declares (UTF-8 without a
// declaration); a byte-order mark goes before any declaration. CDATA sections
// stay nodes of their own; text nodes of blanks only between elements are
// dropped.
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

// The events of a document, in document order, for the content of its
// document element (the element included). Prolog and epilog, the DTD and
// the content of declared entities never reach the handler.
class Handler {
public:
    virtual ~Handler() = default;
    // An element begins: its name as written (with its prefix) and its
    // attributes in document order.
    virtual void startElement(const QString& name, const QList<QPair<QString, QString>>& attributes) = 0;
    // The element begun last ends.
    virtual void endElement() = 0;
    // A node without children: Text (joined as one node up to the next other
    // node; text of blanks only is not reported), CData, ProcessingInstruction,
    // Comment, EntityReference (its name; never expanded).
    virtual void leaf(NodeKind kind, const QString& name, const QString& value) = 0;
};

// Reads the bytes and hands their events to the handler; false (with the
// parser's reason) when they are not well-formed XML. The events before the
// fault have been handed over by then.
bool read(const QByteArray& bytes, Handler& handler, QString* error = nullptr);

// Empty when the XML library can be had (it is opened now when it is not
// yet); otherwise the message for the user that names the library and why it
// cannot be had. Once it could not, it never can in this process.
QString libraryProblem();
// For tests: the file the XML library is opened from for the readings that
// begin from now on (a stand-in build); null: the library's own soname again.
void useLibraryFile(const char* file);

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
