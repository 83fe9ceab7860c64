#pragma once
// The program's skin: a text description of colours, fonts and style rules,
// turned into a Qt style sheet.
//
// A skin file is either a plain description ("*.ini", UTF-8) or the same
// text packed into one zlib stream ("*.skn"). The description:
//
//   ; a comment line
//   [Skin]                      required; Name=, Description= are free texts
//   [Colors]                    name=colour (#rrggbb, a colour name, rgb()...)
//   [Fonts]                     name=family, size[, bold][, italic]
//                               (size "9pt", "12px" or a bare number of points;
//                               the font "Default" becomes the program's font)
//   [Widget <selector>]         a style rule for widget classes, the selector
//                               taken as written: [Widget QPushButton:hover]
//   [Element <name><rest>]      a style rule for the widgets whose dynamic
//                               property "skinElement" equals <name>:
//                               [Element vx_simple_button:pressed] becomes
//                               [skinElement="vx_simple_button"]:pressed
//
// Rule keys are style sheet properties; in their values "@name" stands for a
// colour of [Colors] or, failing that, a font of [Fonts]. Section and key
// names are compared without regard to case; element names match exactly.
// Rules go into the sheet in the order of the file.

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

namespace vx {

// The dynamic property that names a widget's skin element.
inline constexpr char SkinElementProperty[] = "skinElement";

class SkinData {
public:
    // Loads "*.ini" or "*.skn" (the extension compared exactly); anything
    // else, a missing or unreadable file, a broken zlib stream or a faulty
    // description fails with a reason in *error and leaves this skin as it was.
    bool loadFromFile(const QString& path, QString* error = nullptr);
    // Loads a description given as UTF-8 text.
    bool loadFromText(const QByteArray& utf8, QString* error = nullptr);

    bool isLoaded() const { return m_loaded; }
    // Differs from one load of any skin to the next (0 before the first): what
    // is read from a skin once may be kept until the skin is loaded anew.
    quint64 loadId() const { return m_loadId; }

    // A value of the description as written (the last one when a key repeats).
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;

    QString styleSheet() const { return m_styleSheet; }
    // The program font: [Fonts] Default, else the application's current font.
    QFont font() const;
    // The application palette with the roles the skin names in [Colors]
    // (Window, WindowText, Base, AlternateBase, Text, Button, ButtonText,
    // Highlight, HighlightedText, ToolTipBase, ToolTipText, DisabledText).
    QPalette palette(const QPalette& base) const;

    // Palette, font and style sheet for the whole program or one window.
    void applyTo(QApplication& app) const;
    void applyTo(QWidget& widget) const;

private:
    struct Section {
        QString name;                           // as first written
        QList<std::pair<QString, QString>> keys; // key as first written, value
    };
    const Section* findSection(const QString& name) const;

    bool m_loaded = false;
    quint64 m_loadId = 0;
    QList<Section> m_sections;
    QString m_styleSheet;
};

// Packs a skin description into the ".skn" form (one zlib stream).
QByteArray PackSkin(const QByteArray& description);
// Writes a ".skn" file from a description.
bool WritePackedSkin(const QString& path, const QByteArray& description, QString* error = nullptr);

} // namespace vx
