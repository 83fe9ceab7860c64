/*
 * Loads Qt's Russian texts as a translator that is a named child of the application object; the
 * name is how a repeated call finds it. The application must exist before the call, otherwise the
 * result is false.
 */
#include "platform/QtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace vx {

namespace {
const QString TranslatorName = QStringLiteral("QtRussian");
}

bool InstallQtRussian()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(TranslatorName, Qt::FindDirectChildrenOnly))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(TranslatorName);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        // A failed translator must not stay a child: the search above would find it and report
        // success on the next call.
        delete translator;
        std::fprintf(stderr, "Vx Offline: Qt's Russian translation (qtbase_ru.qm) is not in %s\n",
            folder.toLocal8Bit().constData());
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace vx
