#include "platform/Xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace vx::xml {

namespace {

QString fromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// No document may make the parser open a file or an address: every external
// entity or DTD is refused, whatever the options of a caller say.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

// Every CDATA section becomes a node of its own; the library's default joins
// sections that follow each other directly.
void separateCData(void* context, const xmlChar* value, int len)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    if (!ctxt || !ctxt->node)
        return;
    xmlNodePtr section = xmlNewCDataBlock(ctxt->myDoc, value, len);
    if (section && !xmlAddChild(ctxt->node, section))
        xmlFreeNode(section);
}

void initOnce()
{
    static std::once_flag flag;
    std::call_once(flag, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    });
}

bool blank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

QString qualifiedName(const xmlNode* n)
{
    const QString local = fromXml(n->name);
    if (n->ns && n->ns->prefix)
        return fromXml(n->ns->prefix) + u':' + local;
    return local;
}

void copyChildren(const xmlNode* from, Node* to);

std::unique_ptr<Node> copyNode(const xmlNode* n)
{
    auto node = std::make_unique<Node>();
    switch (n->type) {
    case XML_ELEMENT_NODE:
        node->kind = NodeKind::Element;
        node->name = qualifiedName(n);
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            // References to declared entities stay as written ("&name;").
            QString value;
            for (const xmlNode* v = a->children; v; v = v->next) {
                if (v->type == XML_TEXT_NODE)
                    value += fromXml(v->content);
                else if (v->type == XML_ENTITY_REF_NODE)
                    value += u'&' + fromXml(v->name) + u';';
            }
            QString name = fromXml(a->name);
            if (a->ns && a->ns->prefix)
                name = fromXml(a->ns->prefix) + u':' + name;
            node->attributes.append({name, value});
        }
        copyChildren(n, node.get());
        break;
    case XML_TEXT_NODE:
        node->kind = NodeKind::Text;
        node->name = QStringLiteral("#text");
        node->value = fromXml(n->content);
        if (blank(node->value))
            return nullptr;
        break;
    case XML_CDATA_SECTION_NODE:
        node->kind = NodeKind::CData;
        node->name = QStringLiteral("#cdata-section");
        node->value = fromXml(n->content);
        break;
    case XML_PI_NODE:
        node->kind = NodeKind::ProcessingInstruction;
        node->name = fromXml(n->name);
        node->value = fromXml(n->content);
        break;
    case XML_COMMENT_NODE:
        node->kind = NodeKind::Comment;
        node->name = QStringLiteral("#comment");
        node->value = fromXml(n->content);
        break;
    case XML_ENTITY_REF_NODE:
        // Not expanded: the entity's content is never copied.
        node->kind = NodeKind::EntityReference;
        node->name = fromXml(n->name);
        break;
    default:
        node->kind = NodeKind::Other;
        node->name = fromXml(n->name);
        break;
    }
    return node;
}

void copyChildren(const xmlNode* from, Node* to)
{
    for (const xmlNode* c = from->children; c; c = c->next) {
        std::unique_ptr<Node> child = copyNode(c);
        if (!child)
            continue;
        child->parent = to;
        to->children.push_back(std::move(child));
    }
}

} // namespace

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
    initOnce();
    m_root.reset();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        if (error)
            *error = QStringLiteral("no parser");
        return false;
    }
    // No XML_PARSE_NOENT (entities stay references), no XML_PARSE_DTDLOAD,
    // XML_PARSE_DTDATTR or XML_PARSE_DTDVALID (no external DTD), no network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (ctxt->sax)
        ctxt->sax->cdataBlock = separateCData;
    // A UTF-8 byte-order mark settles the encoding, whatever the declaration
    // after it claims (the parser would follow the declaration).
    const char* encoding = bytes.startsWith("\xEF\xBB\xBF") ? "UTF-8" : nullptr;
    xmlDocPtr doc
        = xmlCtxtReadMemory(ctxt, bytes.constData(), static_cast<int>(bytes.size()), nullptr, encoding, options);
    if (!doc) {
        if (error) {
            const xmlError* e = xmlCtxtGetLastError(ctxt);
            *error = e && e->message ? fromXml(reinterpret_cast<const xmlChar*>(e->message)).trimmed()
                                     : QStringLiteral("not XML");
        }
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root)
        m_root = copyNode(root);
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    if (!m_root) {
        if (error)
            *error = QStringLiteral("no document element");
        return false;
    }
    return true;
}

} // namespace vx::xml
