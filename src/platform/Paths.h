#pragma once
#include <QString>

namespace vx {

// The program folder: the executable's folder unless set explicitly (tests).
// Always ends with "/". The program reads its skin, its helper, the shipped
// plug-ins and the templates of the database and the settings from here.
QString ProgramDir();
void setProgramDir(const QString& dir);

// A path below the program folder. Stored relative paths use "\" as the
// separator (settings, section folders); they are turned into "/" here.
QString ProgramPath(const QString& relative);

// The data folder: where everything the program writes lives (the database,
// the settings, the photo copies, the logs, the plug-in start files and the
// user's own plug-ins). It is the program folder itself when that folder can
// be written and is not marked as installed (the portable build); otherwise
// each user has a folder of their own, $XDG_DATA_HOME/vxoffline
// (~/.local/share/vxoffline by default), made with mode 0700 on first use.
// Always ends with "/".
QString DataDir();
// The same rule for another program folder.
QString DataDirFor(const QString& programDir);

// A path below the data folder, as ProgramPath.
QString DataPath(const QString& relative);

// True when the data folder is not the program folder.
bool DataApart();

// The files a data folder apart from the program folder gets from the
// program folder when it lacks them: the shipped empty database and the
// default settings (relative paths).
extern const char* const DataTemplates[2];

// Copies each template the data folder lacks from the program folder (made
// for its owner alone: 0600), under a temporary name first, so a cut copy is
// never taken for the file. The database is copied through SQLite, with the
// changes still in its log. Nothing is made for a template the program folder
// lacks. Does nothing where the data folder is the program folder.
void SeedDataDir();

// A portable program folder uses its own database while it may be written,
// and the user's copy otherwise. The other database a start tells of: the
// one the last start of this program folder used, as recorded, or, with no
// record, the folder's own (a start on its own database records nothing, so
// no record may as well be the first start of all).
struct OtherDatabase {
    QString path;          // empty: nothing to tell
    bool usedLast = false; // the record says the last start used it
};

// The other database than used (the database this start uses), when it is
// still there. Records used as the last one, in the user's own data folder,
// whenever it changes (never while the program folder's own database is the
// only one used).
OtherDatabase OtherDatabaseOfLastStart(const QString& used);

// The file whose presence marks an installed program folder: even a user who
// could write there (root) keeps the data in the user's own folder.
extern const char* const InstalledMark;

// "\" to "/", for relative paths kept in the stored form.
QString NativeSeparators(QString path);

} // namespace vx
