#pragma once
// A power cut and a full disk for the SQLite files under one folder, as the
// engine's own crash tests make them: an SQLite file system ("vxcut") laid
// over the one that was the default, and made the default itself for the
// life of the object, so that every connection that names no file system of
// its own goes through it. Files outside the folder, and files with no name
// (the engine's temporary ones), pass straight through.
//
// What it models, for the files under the folder:
// - Sync points: every xSync of a file (database, log, journal), and every
//   delete the engine asks to be followed by a sync of the folder, is one,
//   numbered from 1 in the order they come, whatever thread makes them.
// - Durability: a file's content and size are on the disk as of its last
//   sync; creating or deleting a file is on the disk at the next sync point
//   of any file of the folder (as a file system with a journal of its own
//   does it). Files there when the object was made count as on the disk.
//   A sync never reaches the real disk: the object itself keeps what is on
//   it, and a test machine does not lose its power.
// - The cut: at the armed sync point (BeforeSync: that sync never happens;
//   AfterSync: it does, then the power goes), nothing later becomes durable.
//   The files still change as the program writes them, so that the program,
//   which does not know it is dead, reads back what it wrote. powerCut()
//   then puts every file as the disk holds it: each write since the file's
//   last sync undone (all of them, none torn or kept by chance), each file
//   cut back to its synced size, files made since they were on the disk
//   removed, files deleted since then back as the disk held them. Only what
//   the engine writes is kept track of (not the -shm file, which the engine
//   builds again when the first connection opens; nor a file written by
//   other means).
// - A full disk: the n-th write (or every write from the n-th) of the run
//   fails with SQLITE_FULL and writes nothing.
//
// The state is kept behind a mutex: connections on other threads may use the
// files at the same time. One object at a time.
#include <QString>

#include <functional>

namespace vxtest {

class CutVfs {
public:
    enum When { BeforeSync, AfterSync };

    // Starts a run over the files under folder.
    explicit CutVfs(const QString& folder);
    // Gives back the default file system; the files stay as they are.
    ~CutVfs();
    CutVfs(const CutVfs&) = delete;
    CutVfs& operator=(const CutVfs&) = delete;

    static const char* name();

    // Sync points and writes of the run so far.
    int syncCount() const;
    int writeCount() const;

    // The power goes at sync point n (from 1) of the run.
    void armCutAtSync(int n, When when = BeforeSync);
    // Told, on the thread whose sync it is and with the file system held,
    // when the armed cut comes (what the world outside the disk has seen by
    // then is what the power cut leaves of it).
    void onCut(std::function<void()> told);
    // True once the armed cut came.
    bool cutHappened() const;
    // The power goes now, unless it went already, and the files are put as
    // the disk holds them. Every connection to them must be closed first (a
    // file still open fails the test). Then a new run starts: the files as
    // they are count as on the disk, the counts start again from zero,
    // nothing armed.
    void powerCut();

    // Only write n of the run fails / every write from the n-th on fails.
    void failWrite(int n);
    void failWritesFrom(int n);
};

} // namespace vxtest
