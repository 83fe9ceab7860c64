#include "platform/Xml.h"

#include "platform/LateLibrary.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>

namespace vx::xml {

namespace {

QString fromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

QString fromXml(const xmlChar* s, int len)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s), len) : QString();
}

// No document may make the parser open a file or an address: every external
// entity or DTD is refused, whatever the options of a caller say.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

// The functions of libxml2 the reading calls. The library is opened at the
// first reading, not when the program starts.
#define VX_LIBXML_FUNCTIONS(F) \
    F(xmlInitParser) F(xmlSetExternalEntityLoader) \
    F(xmlNewParserCtxt) F(xmlFreeParserCtxt) F(xmlCtxtReadIO) F(xmlCtxtGetLastError) F(xmlFreeDoc) \
    F(xmlSAX2StartElementNs) F(xmlSAX2EndElementNs) F(xmlSAX2Characters) F(xmlSAX2Comment) \
    F(xmlSAX2ProcessingInstruction) F(xmlSAX2Reference) \
    F(xmlNewCDataBlock) F(xmlAddChild) F(xmlFreeNode) F(xmlStringLenGetNodeList) F(xmlFreeNodeList)

struct LibXml {
    VX_LIBXML_FUNCTIONS(VX_LATE_MEMBER)
    bool resolve(LateLibrary& library, QString* error) { return true VX_LIBXML_FUNCTIONS(VX_LATE_RESOLVE); }
};

bool readWith(const LibXml& x, const QByteArray& bytes, Handler& handler, QString* error);
bool libxmlWorks(const LibXml& x, QString* why);

LateTable<LibXml>& libxmlTable()
{
    // Never destroyed: a reading may still run on another thread at exit.
    static auto* const table = new LateTable<LibXml>(VX_LIBXML2_SONAME, [](const LibXml& x) {
        x.xmlInitParser();
        x.xmlSetExternalEntityLoader(refuseExternal);
    }, libxmlWorks);
    return *table;
}

// Null, with the reason, when libxml2 cannot be had.
const LibXml* libxml(QString* error) { return libxmlTable().get(error); }

bool blank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

QString qualifiedName(const xmlChar* prefix, const xmlChar* local)
{
    if (prefix)
        return fromXml(prefix) + u':' + fromXml(local);
    return fromXml(local);
}

// An attribute value as the parser hands it over: references to declared
// entities stay as written ("&name;"); an ampersand of the text comes as the
// character reference "&#38;" when the value held a reference of any kind.
QString attributeValue(const LibXml& x, xmlParserCtxtPtr ctxt, const xmlChar* value, const xmlChar* end)
{
    const int len = static_cast<int>(end - value);
    bool reference = false;
    for (const xmlChar* p = value; p < end; ++p)
        if (*p == '&') {
            reference = true;
            break;
        }
    if (!reference)
        return fromXml(value, len);
    QString out;
    xmlNodePtr list = x.xmlStringLenGetNodeList(ctxt->myDoc, value, len);
    for (const xmlNode* v = list; v; v = v->next) {
        if (v->type == XML_TEXT_NODE)
            out += fromXml(v->content);
        else if (v->type == XML_ENTITY_REF_NODE)
            out += u'&' + fromXml(v->name) + u';';
    }
    x.xmlFreeNodeList(list);
    return out;
}

// The reading of one document. The parser's own tree builder keeps the DTD
// and the declared entities (so that references are checked as before and
// never expanded); the document's content goes to the handler instead of
// into a tree. While the parser checks the content of a declared entity it
// builds that content below a node of its own (ctxt->node is set): those
// events go to the tree builder as before, never to the handler.
struct Reader;
// The reading in progress on this thread (the parser's reset may clear its
// fields for the caller's use).
thread_local Reader* currentReader = nullptr;

struct Reader {
    const LibXml* library = nullptr;
    Handler* handler = nullptr;
    int depth = 0;     // open elements of the document
    QByteArray text;   // the text run not yet handed over (UTF-8)

    static Reader* of(void*) { return currentReader; }
    static const LibXml& lib(void* context) { return *of(context)->library; }
    static bool inEntity(void* context) { return static_cast<xmlParserCtxtPtr>(context)->node != nullptr; }

    void flushText()
    {
        if (text.isEmpty())
            return;
        const QString value = QString::fromUtf8(text);
        text.clear();
        if (!blank(value))
            handler->leaf(NodeKind::Text, QStringLiteral("#text"), value);
    }

    static void startElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
        int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes)
    {
        if (inEntity(context)) {
            lib(context).xmlSAX2StartElementNs(context, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes,
                nbDefaulted, attributes);
            return;
        }
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        Reader* r = of(context);
        r->flushText();
        // Attributes defaulted by the DTD count only when asked for.
        if (nbDefaulted != 0 && (ctxt->loadsubset & XML_COMPLETE_ATTRS) == 0)
            nbAttributes -= nbDefaulted;
        QList<QPair<QString, QString>> list;
        list.reserve(nbAttributes);
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i; // local name, prefix, URI, value, value end
            list.append({qualifiedName(a[1], a[0]), attributeValue(*r->library, ctxt, a[3], a[4])});
        }
        ++r->depth;
        r->handler->startElement(qualifiedName(prefix, localname), list);
    }

    static void endElement(void* context, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
    {
        if (inEntity(context)) {
            lib(context).xmlSAX2EndElementNs(context, localname, prefix, uri);
            return;
        }
        Reader* r = of(context);
        r->flushText();
        --r->depth;
        r->handler->endElement();
    }

    static void characters(void* context, const xmlChar* ch, int len)
    {
        if (inEntity(context)) {
            lib(context).xmlSAX2Characters(context, ch, len);
            return;
        }
        Reader* r = of(context);
        if (r->depth > 0)
            r->text.append(reinterpret_cast<const char*>(ch), len);
    }

    // Every CDATA section is a node of its own; the library's tree builder
    // joins sections that follow each other directly.
    static void cdata(void* context, const xmlChar* value, int len)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        if (inEntity(context)) {
            xmlNodePtr section = lib(context).xmlNewCDataBlock(ctxt->myDoc, value, len);
            if (section && !lib(context).xmlAddChild(ctxt->node, section))
                lib(context).xmlFreeNode(section);
            return;
        }
        Reader* r = of(context);
        if (r->depth == 0)
            return;
        r->flushText();
        r->handler->leaf(NodeKind::CData, QStringLiteral("#cdata-section"), fromXml(value, len));
    }

    static void comment(void* context, const xmlChar* value)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        if (inEntity(context) || ctxt->inSubset) {
            lib(context).xmlSAX2Comment(context, value);
            return;
        }
        Reader* r = of(context);
        if (r->depth == 0)
            return;
        r->flushText();
        r->handler->leaf(NodeKind::Comment, QStringLiteral("#comment"), fromXml(value));
    }

    static void processingInstruction(void* context, const xmlChar* target, const xmlChar* data)
    {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
        if (inEntity(context) || ctxt->inSubset) {
            lib(context).xmlSAX2ProcessingInstruction(context, target, data);
            return;
        }
        Reader* r = of(context);
        if (r->depth == 0)
            return;
        r->flushText();
        r->handler->leaf(NodeKind::ProcessingInstruction, fromXml(target), fromXml(data));
    }

    static void reference(void* context, const xmlChar* name)
    {
        if (inEntity(context)) {
            lib(context).xmlSAX2Reference(context, name);
            return;
        }
        Reader* r = of(context);
        if (r->depth == 0)
            return;
        r->flushText();
        // Not expanded: the entity's content never reaches the handler.
        r->handler->leaf(NodeKind::EntityReference, fromXml(name), QString());
    }
};

// Builds the tree of a Document from the events.
class TreeBuilder : public Handler {
public:
    std::unique_ptr<Node> root;

    void startElement(const QString& name, const QList<QPair<QString, QString>>& attributes) override
    {
        auto node = std::make_unique<Node>();
        node->kind = NodeKind::Element;
        node->name = name;
        node->attributes = attributes;
        Node* raw = add(std::move(node));
        m_open.push_back(raw);
    }
    void endElement() override
    {
        if (!m_open.empty())
            m_open.pop_back();
    }
    void leaf(NodeKind kind, const QString& name, const QString& value) override
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->name = name;
        node->value = value;
        add(std::move(node));
    }

private:
    Node* add(std::unique_ptr<Node> node)
    {
        Node* raw = node.get();
        if (m_open.empty()) {
            if (!root)
                root = std::move(node);
            return raw == root.get() ? raw : nullptr;
        }
        node->parent = m_open.back();
        m_open.back()->children.push_back(std::move(node));
        return raw;
    }
    std::vector<Node*> m_open;
};

bool readWith(const LibXml& library, const QByteArray& bytes, Handler& handler, QString* error)
{
    const LibXml* const x = &library;
    xmlParserCtxtPtr ctxt = x->xmlNewParserCtxt();
    if (!ctxt || !ctxt->sax) {
        if (ctxt)
            x->xmlFreeParserCtxt(ctxt);
        if (error)
            *error = QStringLiteral("no parser");
        return false;
    }
    Reader reader;
    reader.library = x;
    reader.handler = &handler;
    Reader* const outer = currentReader;
    currentReader = &reader;
    struct Restore {
        Reader* outer;
        ~Restore() { currentReader = outer; }
    } restore{outer};
    xmlSAXHandler* sax = ctxt->sax;
    sax->startElementNs = Reader::startElement;
    sax->endElementNs = Reader::endElement;
    sax->characters = Reader::characters;
    sax->ignorableWhitespace = Reader::characters;
    sax->cdataBlock = Reader::cdata;
    sax->comment = Reader::comment;
    sax->processingInstruction = Reader::processingInstruction;
    sax->reference = Reader::reference;
    // No XML_PARSE_NOENT (entities stay references), no XML_PARSE_DTDLOAD,
    // XML_PARSE_DTDATTR or XML_PARSE_DTDVALID (no external DTD), no network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // A UTF-8 byte-order mark settles the encoding, whatever the declaration
    // after it claims (the parser would follow the declaration).
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    const char* encoding = utf8Mark ? "UTF-8" : nullptr;
    // The bytes are handed to the parser piece by piece: it keeps only what
    // it has not read yet, never a copy of the whole document. The document
    // node holds the DTD and the entities only: the content went to the
    // handler.
    struct Feed {
        const QByteArray* bytes;
        qsizetype at = 0;
        static int read(void* context, char* buffer, int len)
        {
            auto* f = static_cast<Feed*>(context);
            const qsizetype n = std::min<qsizetype>(len, f->bytes->size() - f->at);
            if (n > 0)
                std::memcpy(buffer, f->bytes->constData() + f->at, size_t(n));
            f->at += n;
            return int(n);
        }
    } feed{&bytes, utf8Mark ? 3 : 0}; // the mark itself is no text
    xmlDocPtr doc = x->xmlCtxtReadIO(ctxt, Feed::read, nullptr, &feed, nullptr, encoding, options);
    if (!doc) {
        if (error) {
            const xmlError* e = x->xmlCtxtGetLastError(ctxt);
            *error = e && e->message ? fromXml(reinterpret_cast<const xmlChar*>(e->message)).trimmed()
                                     : QStringLiteral("not XML");
        }
        x->xmlFreeParserCtxt(ctxt);
        return false;
    }
    x->xmlFreeDoc(doc);
    x->xmlFreeParserCtxt(ctxt);
    return true;
}

// A small document read as every answer is: a library whose calls fail is
// told as such once, not as an unreadable answer at every reading.
bool libxmlWorks(const LibXml& x, QString* why)
{
    TreeBuilder builder;
    QString error;
    if (!readWith(x, QByteArrayLiteral("<a b=\"c\">d</a>"), builder, &error)) {
        *why = QStringLiteral("пробный документ не читается (%1)").arg(error);
        return false;
    }
    const Node* root = builder.root.get();
    if (!root || root->name != QLatin1String("a") || root->attribute(QStringLiteral("b")) != QLatin1String("c")
        || root->text() != QLatin1String("d")) {
        *why = QStringLiteral("пробный документ прочитан неверно");
        return false;
    }
    return true;
}

} // namespace

QString libraryProblem() { return libxmlTable().problem(); }

void useLibraryFile(const char* file) { libxmlTable().useFile(file); }

bool read(const QByteArray& bytes, Handler& handler, QString* error)
{
    const LibXml* const x = libxml(error);
    return x && readWith(*x, bytes, handler, error);
}

bool Node::isTextOnly() const
{
    if (kind != NodeKind::Element)
        return false;
    for (const auto& c : children)
        if (c->kind != NodeKind::Text)
            return false;
    return true;
}

QString Node::text() const
{
    QString r;
    for (const auto& c : children)
        if (c->kind == NodeKind::Text)
            r += c->value;
    return r;
}

bool Node::hasAttribute(const QString& n) const
{
    for (const auto& a : attributes)
        if (a.first == n)
            return true;
    return false;
}

QString Node::attribute(const QString& n) const
{
    for (const auto& a : attributes)
        if (a.first == n)
            return a.second;
    return QString();
}

bool Document::load(const QByteArray& bytes, QString* error)
{
    m_root.reset();
    TreeBuilder builder;
    if (!read(bytes, builder, error))
        return false;
    if (!builder.root) {
        if (error)
            *error = QStringLiteral("no document element");
        return false;
    }
    m_root = std::move(builder.root);
    return true;
}

} // namespace vx::xml
