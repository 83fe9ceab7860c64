#pragma once
// The gate's XML answer "vxanswer": one message per item the gate speaks of,
// each with its result, the ad's number on the site, texts for the user, the
// billing JSON, and lists of warnings, notices and links.
//
//   <vxanswer>
//     <message>
//       <invnn>12</invnn> <item_id>345</item_id> <result>SUCCESS</result>
//       <code/> <action>add</action> <datetime>2024-03-05 10:20:30</datetime>
//       <group area="auto" id="main"><![CDATA[Автомобили]]></group>
//       <text><![CDATA[...]]></text> <fulltext><![CDATA[...]]></fulltext>
//       <warning id="w1"><![CDATA[...]]></warning> <notice id="n1">...</notice>
//       <link site="tornavel"><![CDATA[http://...]]></link>
//       <techinfo><![CDATA[{json}]]></techinfo> <debuginfo>...</debuginfo>
//     </message>
//   </vxanswer>
//
// Element names are matched without regard to case.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;

namespace vx {

class TServerWarning {
public:
    TServerWarning(const QString& id, const QString& description) : fId(id), fDescription(description) {}
    const QString& Id() const { return fId; }
    const QString& Description() const { return fDescription; }

private:
    QString fId;
    QString fDescription;
};

class TServerNotice {
public:
    TServerNotice(const QString& id, const QString& description) : fId(id), fDescription(description) {}
    const QString& Id() const { return fId; }
    const QString& Description() const { return fDescription; }

private:
    QString fId;
    QString fDescription;
};

class TServerLink {
public:
    TServerLink(const QString& directLink, const QString& site) : fSite(site), fDirectLink(directLink) {}
    const QString& Site() const { return fSite; }
    const QString& DirectLink() const { return fDirectLink; }

private:
    QString fSite;
    QString fDirectLink;
};

// Warnings, notices and links are shared with whoever takes them over (the
// details of a status line) and live as long as their last holder.
using TServerWarningPtr = std::shared_ptr<TServerWarning>;
using TServerNoticePtr = std::shared_ptr<TServerNotice>;
using TServerLinkPtr = std::shared_ptr<TServerLink>;

class TMessageGroup {
public:
    TMessageGroup() = default;
    TMessageGroup(const QString& area, const QString& id, const QString& name) : fArea(area), fId(id), fName(name) {}
    const QString& Id() const { return fId; }
    void setId(const QString& id) { fId = id; }
    const QString& Area() const { return fArea; }
    const QString& Name() const { return fName; }

private:
    QString fArea;
    QString fId; // "main" for the ad itself
    QString fName;
};

class TServerMessage {
public:
    QString Invnn;   // local id of the ad
    QString Item_id; // the ad's number on the site
    QString Result;  // "SUCCESS" or "ERROR"
    QString Code;
    QString Action;   // "add", "update", "del", "account", "detail"
    QString DateTime; // "yyyy-mm-dd hh:nn:ss"
    QString Text;
    QString DetailText;
    QString TechInfo;
    QString DebugInfo;

    // Never missing: a new message has an empty group.
    const TMessageGroup& Group() const { return fGroup; }
    TMessageGroup& Group() { return fGroup; }
    void SetGroup(const QString& area, const QString& id, const QString& name) { fGroup = TMessageGroup(area, id, name); }

    TServerWarningPtr AddWarning(const QString& id, const QString& description);
    TServerNoticePtr AddNotice(const QString& id, const QString& description);
    TServerLinkPtr AddLink(const QString& directLink, const QString& site);

    int WarningsCount() const { return static_cast<int>(fWarnings.size()); }
    int NoticesCount() const { return static_cast<int>(fNotices.size()); }
    int LinksCount() const { return static_cast<int>(fLinks.size()); }
    // nullptr outside the list.
    TServerWarningPtr GetWarning(int index) const;
    TServerNoticePtr GetNotice(int index) const;
    TServerLinkPtr GetLink(int index) const;

private:
    TMessageGroup fGroup;
    std::vector<TServerWarningPtr> fWarnings;
    std::vector<TServerNoticePtr> fNotices;
    std::vector<TServerLinkPtr> fLinks;
};

class TServerMessages {
public:
    // Results of GetAnswer.
    static constexpr int AnswerRead = 0;
    static constexpr int AnswerUnreadable = 3;
    static constexpr int AnswerEmpty = 4;

    TServerMessages();
    ~TServerMessages();
    TServerMessages(const TServerMessages&) = delete;
    TServerMessages& operator=(const TServerMessages&) = delete;

    // Log every answer to "xml_log.txt" in the program folder.
    bool WriteLog = false;

    // Reads the answer from the device's start: 0 read (also without a
    // "vxanswer" or a message), 3 not readable XML or a broken answer, 4 no
    // device or no bytes. One object reads one answer.
    int GetAnswer(QIODevice* Data);
    int GetAnswer(const QByteArray& data);

    int MessagesCount() const { return static_cast<int>(fMessages.size()); }
    // nullptr outside the list.
    TServerMessage* GetMessage(int index) const;
    TServerMessage* AddMessage();

    // Some message's trimmed, upper-cased Result is "ERROR".
    bool HasErrors() const;
    // The first message whose Action equals act without regard to case.
    TServerMessage* FindMessageByAct(const QString& act) const;
    // Some message with that result (trimmed, any case) whose group area or
    // id equals (or, for the "Not" forms, differs from) the value.
    bool HasResultArea(const QString& result, const QString& area) const;
    bool HasResultNotArea(const QString& result, const QString& area) const;
    bool HasResultId(const QString& result, const QString& id) const;
    bool HasResultNotId(const QString& result, const QString& id) const;

private:
    class Walk; // reads the answer's events into the messages
    void Log(const QByteArray& text) const;
    template <typename Pred>
    bool anyMessage(const QString& result, Pred pred) const;

    std::vector<std::unique_ptr<TServerMessage>> fMessages;
};

// Appends one entry to a log file of the exchange in the program folder: the
// local date and time directly followed by the text, then two line breaks, so
// that an empty line separates the entries. The text's bytes are written as
// given.
void AppendExchangeLog(const QString& fileName, const QByteArray& text);

} // namespace vx
