#include "exchange/UnitServerAnswerParser.h"

#include "platform/Clock.h"
#include "platform/Codec.h"
#include "platform/Paths.h"
#include "platform/Xml.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>

namespace vx {

namespace {

bool named(const xml::Node* n, const char* name)
{
    return n->name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

QString norm(const QString& s) { return s.trimmed().toUpper(); }

// A field met where no message is current.
struct NoCurrentMessage {};

TServerMessage& need(TServerMessage* m)
{
    if (!m)
        throw NoCurrentMessage{};
    return *m;
}

} // namespace

void AppendExchangeLog(const QString& fileName, const QByteArray& text)
{
    QFile f(ProgramPath(fileName));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // a diagnostic file: nothing depends on it
    const QLocale loc;
    const QDateTime now = clock().now();
    const QString stamp = loc.toString(now.date(), QLocale::ShortFormat) + u' '
        + now.time().toString(QStringLiteral("hh:mm:ss"));
    f.write(codec::toCp1251(stamp) + text + QByteArrayLiteral("\r\n\r\n"));
}

TServerWarningPtr TServerMessage::AddWarning(const QString& id, const QString& description)
{
    fWarnings.push_back(std::make_shared<TServerWarning>(id, description));
    return fWarnings.back();
}

TServerNoticePtr TServerMessage::AddNotice(const QString& id, const QString& description)
{
    fNotices.push_back(std::make_shared<TServerNotice>(id, description));
    return fNotices.back();
}

TServerLinkPtr TServerMessage::AddLink(const QString& directLink, const QString& site)
{
    fLinks.push_back(std::make_shared<TServerLink>(directLink, site));
    return fLinks.back();
}

template <typename T>
static std::shared_ptr<T> itemAt(const std::vector<std::shared_ptr<T>>& list, int index)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    return list[static_cast<size_t>(index)];
}

TServerWarningPtr TServerMessage::GetWarning(int index) const { return itemAt(fWarnings, index); }
TServerNoticePtr TServerMessage::GetNotice(int index) const { return itemAt(fNotices, index); }
TServerLinkPtr TServerMessage::GetLink(int index) const { return itemAt(fLinks, index); }

TServerMessages::TServerMessages() = default;
TServerMessages::~TServerMessages() = default;

TServerMessage* TServerMessages::GetMessage(int index) const
{
    if (index < 0 || index >= MessagesCount())
        return nullptr;
    return fMessages[static_cast<size_t>(index)].get();
}

TServerMessage* TServerMessages::AddMessage()
{
    fMessages.push_back(std::make_unique<TServerMessage>());
    return fMessages.back().get();
}

bool TServerMessages::HasErrors() const
{
    for (const auto& m : fMessages)
        if (norm(m->Result) == QLatin1String("ERROR"))
            return true;
    return false;
}

TServerMessage* TServerMessages::FindMessageByAct(const QString& act) const
{
    for (const auto& m : fMessages)
        if (m->Action.compare(act, Qt::CaseInsensitive) == 0)
            return m.get();
    return nullptr;
}

template <typename Pred>
bool TServerMessages::anyMessage(const QString& result, Pred pred) const
{
    const QString r = norm(result);
    for (const auto& m : fMessages)
        if (norm(m->Result) == r && pred(*m))
            return true;
    return false;
}

bool TServerMessages::HasResultArea(const QString& result, const QString& area) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Area()) == norm(area); });
}

bool TServerMessages::HasResultNotArea(const QString& result, const QString& area) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Area()) != norm(area); });
}

bool TServerMessages::HasResultId(const QString& result, const QString& id) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Id()) == norm(id); });
}

bool TServerMessages::HasResultNotId(const QString& result, const QString& id) const
{
    return anyMessage(result, [&](const TServerMessage& m) { return norm(m.Group().Id()) != norm(id); });
}

void TServerMessages::Log(const QByteArray& text) const
{
    if (WriteLog)
        AppendExchangeLog(QStringLiteral("xml_log.txt"), text);
}

int TServerMessages::GetAnswer(const QByteArray& data)
{
    int result = AnswerEmpty;
    if (!data.isEmpty()) {
        Log(data);
        result = AnswerUnreadable;
        fDocument = std::make_unique<xml::Document>();
        if (fDocument->load(data)) {
            try {
                result = ParseAnswerNode(fDocument->documentElement(), nullptr) ? AnswerRead : AnswerUnreadable;
            } catch (...) {
                result = AnswerUnreadable;
            }
        }
    }
    Log(QByteArray());
    switch (result) {
    case AnswerRead: Log(QByteArrayLiteral("Answer parsed successfully")); break;
    case AnswerUnreadable: Log(QByteArrayLiteral("Incorrect answer")); break;
    default: Log(QByteArrayLiteral("Empty answer")); break;
    }
    return result;
}

int TServerMessages::GetAnswer(QIODevice* Data)
{
    if (!Data)
        return GetAnswer(QByteArray());
    if (!Data->isOpen() && !Data->open(QIODevice::ReadOnly))
        return GetAnswer(QByteArray());
    if (!Data->isSequential())
        Data->seek(0);
    const QByteArray bytes = Data->readAll();
    if (!Data->isSequential())
        Data->seek(0);
    return GetAnswer(bytes);
}

bool TServerMessages::ParseAnswerNode(const xml::Node* node, TServerMessage* current)
{
    bool goOn = true;
    const bool looked = node->kind == xml::NodeKind::Element || node->kind == xml::NodeKind::CData
        || node->kind == xml::NodeKind::ProcessingInstruction;
    if (looked) {
        if (!fRoot) {
            if (named(node, "vxanswer"))
                fRoot = node;
        } else {
            if (named(node, "message")) {
                current = AddMessage();
                fMessageNode = node;
            }
            if (fMessageNode)
                goOn = ApplyFieldRules(node, current);
        }
    }
    if (node->hasChildren() && goOn) {
        for (const auto& child : node->children) {
            if (!ParseAnswerNode(child.get(), current)) {
                goOn = false;
                break;
            }
        }
    }
    return goOn;
}

bool TServerMessages::ApplyFieldRules(const xml::Node* node, TServerMessage* current)
{
    bool goOn = true;
    // Runs one rule; a rule that fails clears its field and stops the walk.
    auto rule = [&](auto&& apply, auto&& clear) {
        try {
            apply();
        } catch (const NoCurrentMessage&) {
            goOn = false;
        } catch (...) {
            if (current)
                clear();
            goOn = false;
        }
    };

    // Text fields: elements holding nothing but text.
    static const struct {
        const char* name;
        QString TServerMessage::*field;
    } textFields[] = {
        {"invnn", &TServerMessage::Invnn},     {"item_id", &TServerMessage::Item_id},
        {"result", &TServerMessage::Result},   {"code", &TServerMessage::Code},
        {"action", &TServerMessage::Action},   {"datetime", &TServerMessage::DateTime},
    };
    if (node->kind == xml::NodeKind::Element && node->isTextOnly()) {
        for (const auto& f : textFields) {
            if (named(node, f.name))
                rule([&] { need(current).*f.field = node->text(); }, [&] { current->*f.field = QString(); });
        }
    }

    // Containers of CDATA sections: an element becomes the current container
    // of its name, and a CDATA section directly inside it is read.
    static const struct {
        const char* name;
        const xml::Node* TServerMessages::*marker;
    } containers[] = {
        {"group", &TServerMessages::fGroupNode},       {"text", &TServerMessages::fTextNode},
        {"fulltext", &TServerMessages::fFullTextNode}, {"warning", &TServerMessages::fWarningNode},
        {"notice", &TServerMessages::fNoticeNode},     {"link", &TServerMessages::fLinkNode},
        {"techinfo", &TServerMessages::fTechInfoNode}, {"debuginfo", &TServerMessages::fDebugInfoNode},
    };
    if (node->kind == xml::NodeKind::Element) {
        for (const auto& c : containers)
            if (named(node, c.name))
                this->*c.marker = node;
    }
    if (node->kind != xml::NodeKind::CData || !node->parent)
        return goOn;
    const xml::Node* parent = node->parent;
    const QString& data = node->value;
    if (parent == fGroupNode) {
        rule(
            [&] {
                TServerMessage& m = need(current);
                if (parent->hasAttribute(QStringLiteral("area")) && parent->hasAttribute(QStringLiteral("id")))
                    m.SetGroup(parent->attribute(QStringLiteral("area")), parent->attribute(QStringLiteral("id")), data);
            },
            [&] { current->SetGroup(QString(), QString(), QString()); });
    }
    if (parent == fTextNode)
        rule([&] { need(current).Text = data; }, [&] { current->Text.clear(); });
    if (parent == fFullTextNode)
        rule([&] { need(current).DetailText = data; }, [&] { current->DetailText.clear(); });
    if (parent == fWarningNode)
        rule([&] { need(current).AddWarning(parent->attribute(QStringLiteral("id")), data); }, [] {});
    if (parent == fNoticeNode)
        rule([&] { need(current).AddNotice(parent->attribute(QStringLiteral("id")), data); }, [] {});
    if (parent == fLinkNode)
        rule([&] { need(current).AddLink(data, parent->attribute(QStringLiteral("site"))); }, [] {});
    if (parent == fTechInfoNode)
        rule([&] { need(current).TechInfo = data; }, [&] { current->TechInfo.clear(); });
    if (parent == fDebugInfoNode)
        rule([&] { need(current).DebugInfo = data; }, [&] { current->DebugInfo.clear(); });
    return goOn;
}

} // namespace vx
