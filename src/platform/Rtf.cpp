#include "platform/Rtf.h"

#include "platform/Codec.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace vx::rtf {

namespace {

enum class Dest { Text, ColorTable, Skip };

// What a group carries: its end gives back the state at its start.
struct State {
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // 0: the document's default size
    int color = -1;     // index in the colour table; -1: the default colour
    Qt::Alignment align = Qt::AlignLeft;
    int uc = 1; // fallback characters after \uN

    bool sameRun(const State& o) const
    {
        return bold == o.bold && italic == o.italic && underline == o.underline && halfPoints == o.halfPoints
            && color == o.color && align == o.align;
    }
};

// Destinations whose text is never shown (besides every \* destination).
constexpr std::string_view kSkipped[] = {
    "fonttbl", "stylesheet", "info", "pict", "header", "headerl", "headerr", "headerf", "footer", "footerl",
    "footerr", "footerf", "footnote", "annotation", "fldinst", "objdata", "objclass", "filetbl", "listtable",
    "listoverridetable", "revtbl", "rsidtbl", "pn", "pnseclvl", "nonshppict", "xe", "tc", "txe", "template",
};

struct Special {
    std::string_view word;
    char16_t ch;
};
constexpr Special kSpecials[] = {
    {"tab", u'\t'}, {"cell", u'\t'}, {"line", u'\x2028'}, {"emdash", u'\x2014'}, {"endash", u'\x2013'},
    {"emspace", u'\x2003'}, {"enspace", u'\x2002'}, {"bullet", u'\x2022'}, {"lquote", u'\x2018'},
    {"rquote", u'\x2019'}, {"ldblquote", u'\x201C'}, {"rdblquote", u'\x201D'},
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A code page's name as the converters know it; empty for the ones read here.
QByteArray codePageName(int cp)
{
    switch (cp) {
    case 1251: return {};
    case 65001: return "UTF-8";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default: break;
    }
    if (cp == 874 || (cp >= 1250 && cp <= 1258))
        return "windows-" + QByteArray::number(cp);
    if (cp > 0 && cp < 1000)
        return "cp" + QByteArray::number(cp);
    return {};
}

// Replaces halves of surrogate pairs that stand alone.
void repairSurrogates(QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            s[i] = QChar::ReplacementCharacter;
    }
}

class Reader {
public:
    Reader(const QByteArray& in, QTextDocument* doc) : in_(in), cursor_(doc) {}

    // False when the groups nest too deep.
    bool read()
    {
        while (pos_ < in_.size()) {
            const char c = in_.at(pos_++);
            if (c == '{') {
                skipLeft_ = 0;
                if (static_cast<int>(stack_.size()) >= kMaxDepth)
                    return false;
                stack_.push_back(state_);
            } else if (c == '}') {
                skipLeft_ = 0;
                if (stack_.size() <= 1)
                    break; // the document's own group ends: the rest is no text
                state_ = stack_.back();
                stack_.pop_back();
            } else if (c == '\\') {
                control();
            } else if (c == '\r' || c == '\n') {
                // line ends of the file are no text
            } else if (skipLeft_ > 0) {
                --skipLeft_;
            } else {
                textByte(c);
            }
        }
        finish();
        return true;
    }

private:
    void control()
    {
        if (pos_ >= in_.size())
            return;
        const bool fallback = skipLeft_ > 0;
        if (fallback)
            --skipLeft_;
        const char c = in_.at(pos_);
        if (!isLetter(c)) {
            ++pos_;
            if (c == '\'') {
                // Two hex digits; a byte cut short is dropped whole.
                int value = 0;
                int digits = 0;
                for (; digits < 2 && pos_ < in_.size() && hexValue(in_.at(pos_)) >= 0; ++digits)
                    value = value * 16 + hexValue(in_.at(pos_++));
                if (!fallback && digits == 2)
                    outByte(static_cast<char>(value));
            } else if (!fallback) {
                symbol(c);
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_.at(pos_)))
            ++pos_;
        const std::string_view word(in_.constData() + start, static_cast<size_t>(pos_ - start));
        bool negative = false;
        if (pos_ + 1 < in_.size() && in_.at(pos_) == '-' && isDigit(in_.at(pos_ + 1))) {
            negative = true;
            ++pos_;
        }
        bool hasParam = false;
        long long value = 0;
        while (pos_ < in_.size() && isDigit(in_.at(pos_))) {
            value = std::min<long long>(value * 10 + (in_.at(pos_) - '0'), 1LL << 40);
            hasParam = true;
            ++pos_;
        }
        if (negative)
            value = -value;
        const int param = static_cast<int>(std::clamp<long long>(value, -(1LL << 31), (1LL << 31) - 1));
        if (pos_ < in_.size() && in_.at(pos_) == ' ')
            ++pos_; // the blank that ends a control word is part of it
        if (word == "bin") { // raw bytes follow; never read as text
            if (hasParam && param > 0)
                pos_ += std::min<qsizetype>(param, in_.size() - pos_);
            return;
        }
        if (!fallback)
            controlWord(word, hasParam, param);
    }

    void symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}': outByte(c); break;
        case '~': outText(QChar(0x00A0)); break;
        case '-': outText(QChar(0x00AD)); break;
        case '_': outText(QChar(0x2011)); break;
        case '*': state_.dest = Dest::Skip; break;
        case '\r':
        case '\n': paragraph(); break;
        default: break;
        }
    }

    void controlWord(std::string_view w, bool hasParam, int p)
    {
        const bool on = !hasParam || p != 0;
        if (w == "par" || w == "row" || w == "sect" || w == "page") {
            paragraph();
        } else if (w == "pard") {
            state_.align = Qt::AlignLeft;
        } else if (w == "ql" || w == "qr" || w == "qc" || w == "qj") {
            state_.align = w == "ql" ? Qt::AlignLeft
                : w == "qr"          ? Qt::AlignRight
                : w == "qc"          ? Qt::AlignHCenter
                                     : Qt::AlignJustify;
        } else if (w == "plain") {
            state_.bold = state_.italic = state_.underline = false;
            state_.halfPoints = 0;
            state_.color = -1;
        } else if (w == "b") {
            state_.bold = on;
        } else if (w == "i") {
            state_.italic = on;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth"
                   || w == "ulwave") {
            state_.underline = on;
        } else if (w == "ulnone") {
            state_.underline = false;
        } else if (w == "fs") {
            const int half = hasParam ? p : 24;
            if (half > 0 && half <= 3276)
                state_.halfPoints = half;
        } else if (w == "cf") {
            state_.color = hasParam && p >= 0 ? p : -1;
        } else if (w == "uc") {
            state_.uc = hasParam ? std::clamp(p, 0, 255) : 1;
        } else if (w == "u") {
            if (hasParam) {
                const int code = p < 0 ? p + 65536 : p;
                if (code == '\t' || (code >= 0x20 && code <= 0xFFFF))
                    outText(QChar(static_cast<char16_t>(code)));
                skipLeft_ = state_.uc;
            }
        } else if (w == "ansicpg") {
            setCodePage(hasParam ? p : 1251);
        } else if (w == "colortbl") {
            if (state_.dest == Dest::Text) {
                state_.dest = Dest::ColorTable;
                colors_.clear();
                entry_ = {};
            }
        } else if (w == "red" || w == "green" || w == "blue") {
            if (state_.dest == Dest::ColorTable) {
                const int v = hasParam ? std::clamp(p, 0, 255) : 0;
                if (!entry_)
                    entry_ = QColor(0, 0, 0);
                if (w == "red")
                    entry_->setRed(v);
                else if (w == "green")
                    entry_->setGreen(v);
                else
                    entry_->setBlue(v);
            }
        } else if (std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped)) {
            state_.dest = Dest::Skip;
        } else {
            for (const Special& s : kSpecials)
                if (w == s.word)
                    outText(QChar(s.ch));
        }
    }

    void setCodePage(int cp)
    {
        const QByteArray name = codePageName(cp);
        decoder_.reset();
        if (name.isEmpty())
            return;
        decoder_.emplace(name.constData(), QStringConverter::Flag::Stateless);
        if (!decoder_->isValid())
            decoder_.reset(); // a code page nobody here knows: read as 1251
    }

    void textByte(char c)
    {
        if (state_.dest == Dest::ColorTable && c == ';') {
            colors_.push_back(entry_);
            entry_ = {};
            return;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            if (c == '\t')
                outText(QChar(u'\t'));
            return;
        }
        outByte(c);
    }

    // Starts a new run when the formatting differs from the text waiting.
    bool takeOutput()
    {
        if (state_.dest != Dest::Text)
            return false;
        if (!runState_.sameRun(state_)) {
            flushRun();
            runState_ = state_;
        }
        return true;
    }

    void outByte(char c)
    {
        if (takeOutput())
            bytes_ += c;
    }

    void outText(QChar c)
    {
        if (!takeOutput())
            return;
        decodeBytes();
        text_ += c;
    }

    void decodeBytes()
    {
        if (bytes_.isEmpty())
            return;
        text_ += decoder_ ? decoder_->decode(bytes_) : codec::fromCp1251(bytes_);
        bytes_.clear();
    }

    // Ends the paragraph; the block is made when text follows.
    void paragraph()
    {
        if (state_.dest != Dest::Text)
            return;
        flushRun();
        ends_.push_back(state_.align);
    }

    QTextBlockFormat blockFormat(Qt::Alignment align) const
    {
        QTextBlockFormat f;
        f.setAlignment(align);
        return f;
    }

    QTextCharFormat charFormat(const State& s) const
    {
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        if (s.halfPoints > 0)
            f.setFontPointSize(s.halfPoints / 2.0);
        if (s.color >= 0 && s.color < static_cast<int>(colors_.size()) && colors_[static_cast<size_t>(s.color)])
            f.setForeground(*colors_[static_cast<size_t>(s.color)]);
        return f;
    }

    // Makes the blocks of the paragraphs ended so far; the last end stays
    // open when `keepLast` (the final paragraph mark of the text).
    void makeBlocks(bool keepLast)
    {
        if (ends_.empty())
            return;
        cursor_.setBlockFormat(blockFormat(ends_.front()));
        for (size_t i = 1; i < ends_.size(); ++i)
            cursor_.insertBlock(blockFormat(ends_[i]));
        if (!keepLast)
            cursor_.insertBlock(blockFormat(runState_.align));
        ends_.clear();
    }

    void flushRun()
    {
        decodeBytes();
        if (text_.isEmpty())
            return;
        makeBlocks(false);
        cursor_.setBlockFormat(blockFormat(runState_.align));
        repairSurrogates(text_);
        cursor_.insertText(text_, charFormat(runState_));
        text_.clear();
    }

    void finish()
    {
        flushRun();
        makeBlocks(true);
    }

    const QByteArray& in_;
    qsizetype pos_ = 0;
    QTextCursor cursor_;
    State state_;
    State runState_;
    std::vector<State> stack_;
    int skipLeft_ = 0;
    std::optional<QStringDecoder> decoder_;
    std::vector<std::optional<QColor>> colors_;
    std::optional<QColor> entry_;
    QByteArray bytes_;
    QString text_;
    std::vector<Qt::Alignment> ends_;
};

} // namespace

bool ReadRtf(const QByteArray& rtf, QTextDocument* doc)
{
    doc->clear();
    if (!rtf.startsWith("{\\rtf"))
        return false;
    Reader reader(rtf, doc);
    if (reader.read())
        return true;
    doc->clear();
    return false;
}

} // namespace vx::rtf
