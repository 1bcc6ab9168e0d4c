/*
 * Checks where the history lives on disk and how it is opened, moved aside, aged out and deleted,
 * using real files under a temporary root. The first tests cover paths, names and permissions;
 * later ones damage a filled database or put links, directories and FIFOs where its files belong.
 * Two ways of opening are compared throughout: openReadWrite reports a damaged database as a
 * StoreError, while openDatabase moves it aside under a name that carries the given time and
 * starts a new one. databaseFiles() lists the main file, the log and the index in that order, and
 * the tests rely on it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "Store/HistoryLocation.h"
#include "Store/HistorySchema.h"
#include "Store/HistoryWriter.h"
#include "Store/StoreFiles.h"
#include "tests/Store/StoreTestSupport.h"

namespace quillmere {
namespace {

using testing::count;
using testing::TempDirectory;

// Returns the permission bits without the file type. stat follows links, so for a link this is the
// mode of its target; if the call fails, the test is marked as failed and the result is 0.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

// The content is not a valid database, which is enough for tests that only move, count or delete
// files.
void touch(const std::filesystem::path& path, std::size_t bytes = 0) {
    testing::writeFile(path, std::string(bytes, 'x'));
}

// Reduces paths to file names and keeps their order, so comparisons with the result also check the
// order of the list.
std::vector<std::string> names(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> result;
    for (const auto& path : paths) {
        result.push_back(path.filename().string());
    }
    return result;
}

class LocationTests : public ::testing::Test {
protected:
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};

    // Makes the data folder alone, for tests that need it without a database in it.
    void makeDirectory() { std::filesystem::create_directory(location.directory()); }
};

TEST(HistoryLocationDefaultTests, FollowsTheDataHomeOfTheUser) {
    // Only an absolute data home is used. An empty or relative value counts as unset and falls
    // back to .local/share under the home directory.
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/home", "/home/a", "/data/home/Quillmere"},
        {nullptr, "/home/a", "/home/a/.local/share/Quillmere"},
        {"", "/home/a", "/home/a/.local/share/Quillmere"},
        {"relative/path", "/home/a", "/home/a/.local/share/Quillmere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryLocation::defaultDirectory(c.xdg, c.home), c.expected);
    }
    EXPECT_EQ(HistoryLocation(std::filesystem::path("/a")),
              HistoryLocation(std::filesystem::path("/a")));
}

TEST(HistoryLocationNameTests, CorruptCopyTimeReadsTheDigitsAfterThePrefix) {
    // Reading stops at the first character that is not a digit, so "12abc" gives 12 even without
    // the extension. A number too large for 64 bits gives no time and is not cut down to the
    // largest one, which is itself accepted.
    const struct {
        const char* name;
        std::optional<std::int64_t> time;
    } cases[] = {
        {"history-corrupt-17.sqlite", 17},
        {"history-corrupt-.sqlite", std::nullopt},
        {"history-corrupt-x1.sqlite", std::nullopt},
        {"history-corrupt-12abc", 12},
        {"history.sqlite", std::nullopt},
        {"history-corrupt-99999999999999999999.sqlite", std::nullopt},
        {"history-corrupt-9223372036854775807.sqlite", INT64_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryLocation::corruptCopyTime(c.name), c.time) << c.name;
    }
}

TEST_F(LocationTests, AMissingDirectoryHasNothing) {
    // None of these calls may create the folder as a side effect; a missing folder reads as empty,
    // and deleting from it is not an error.
    EXPECT_TRUE(location.corruptCopies().empty());
    EXPECT_EQ(location.totalSize(), 0);
    EXPECT_FALSE(location.hasHistory());
    EXPECT_FALSE(location.fileIdentity());
    EXPECT_EQ(location.openReadOnly(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(location.directory()));
    EXPECT_NO_THROW(location.deleteFiles());
}

TEST_F(LocationTests, ACorruptCopyAloneIsHistory) {
    makeDirectory();
    // There is no database here, so the copy alone has to make hasHistory() true.
    touch(location.directory() / "history-corrupt-5.sqlite", 10);
    EXPECT_TRUE(location.hasHistory());
    EXPECT_GT(location.totalSize(), 0);
}

TEST_F(LocationTests, OldAndUnreadableCopiesAreRemoved) {
    makeDirectory();
    for (const char* name : {"history-corrupt-abc.sqlite", "history-corrupt-100.sqlite",
                             "history-corrupt-99.sqlite", "history-corrupt-101.sqlite"}) {
        touch(location.directory() / name);
    }
    // The limit itself is kept: 99 is below 100 and goes, while 100 and 101 stay. The copy named
    // "abc" has no readable time and could never age out, so it goes at once.
    location.removeCorruptCopies(100);
    EXPECT_EQ(
        names(location.corruptCopies()),
        (std::vector<std::string>{"history-corrupt-100.sqlite", "history-corrupt-101.sqlite"}));
    // Every time lies before infinity, so this removes whatever copies are left.
    location.removeCorruptCopies(std::numeric_limits<double>::infinity());
    EXPECT_TRUE(location.corruptCopies().empty());
}

TEST_F(LocationTests, TheDirectoryIsPrivateAndTheFilesOwnerOnly) {
    ::umask(022);
    // With the umask just set, new files would usually be 0644 and folders 0755, so the stricter
    // modes below have to come from the store.
    auto db = location.openReadWrite(HistoryMigrations(), true);
    // The write makes SQLite create the log and the index. The connection stays open while their
    // modes are read, since closing the last one normally removes both.
    db->execute("INSERT INTO session (boot_uuid, started_at) VALUES ('b', 1)");
    EXPECT_EQ(modeOf(location.directory()), 0700u);
    EXPECT_EQ(modeOf(location.databaseURL()), 0600u);
    EXPECT_EQ(modeOf(location.databaseFiles()[1]), 0600u);
    EXPECT_EQ(modeOf(location.databaseFiles()[2]), 0600u);
    EXPECT_TRUE(location.fileIdentity());
    EXPECT_GT(location.totalSize(), 0);
}

TEST_F(LocationTests, ADirectoryThatCannotBeCreatedIsAnIOError) {
    // A plain file in place of the parent folder makes creation fail for root too, which missing
    // permissions would not.
    touch(root / "file");
    const HistoryLocation blocked{root / "file" / "Quillmere"};
    try {
        blocked.openReadWrite(HistoryMigrations(), true);
        FAIL() << "opened under a file";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.kind(), StoreError::Kind::io);
        EXPECT_EQ(error.sentence(), "Cannot create Quillmere: Not a directory");
    }
}

TEST_F(LocationTests, OpeningWithoutCreateLeavesAMissingFileMissing) {
    makeDirectory();
    // Without the create flag a missing database is an error, and the failed open must not leave
    // an empty file behind.
    EXPECT_THROW(location.openReadWrite(HistoryMigrations(), false), StoreError);
    EXPECT_FALSE(location.databaseExists());
}

TEST_F(LocationTests, MovingAsideKeepsTheLogWithTheCopyAndOneCopyOnly) {
    makeDirectory();
    touch(location.databaseURL(), 100);
    touch(location.databaseFiles()[1], 50);
    touch(location.databaseFiles()[2], 50);
    location.moveDatabaseAside(1000.9);
    // Only the main file is put back, because the first log went away with its copy. The second
    // copy therefore has no log, and the single name below shows that the first copy and its log
    // were both dropped.
    touch(location.databaseURL(), 100);
    location.moveDatabaseAside(2000);

    EXPECT_EQ(names(location.corruptCopies()),
              (std::vector<std::string>{"history-corrupt-2000.sqlite"}));
    for (const auto& file : location.databaseFiles()) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    // touch() sets no mode of its own, so the owner-only mode is the work of the move.
    EXPECT_EQ(modeOf(location.directory() / "history-corrupt-2000.sqlite"), 0600u);
}

TEST_F(LocationTests, TheLogOfTheFirstMoveGoesWithItsCopy) {
    makeDirectory();
    touch(location.databaseURL(), 100);
    // The log may hold changes that have not reached the main file, so the copy would be
    // incomplete without it. It takes the copy's name plus "-wal", which is where SQLite looks for
    // the log of a database with that name.
    testing::writeFile(location.databaseFiles()[1], "frames");
    location.moveDatabaseAside(1000);
    EXPECT_EQ(names(location.corruptCopies()),
              (std::vector<std::string>{"history-corrupt-1000.sqlite",
                                        "history-corrupt-1000.sqlite-wal"}));
    EXPECT_EQ(testing::readFile(location.directory() / "history-corrupt-1000.sqlite-wal"),
              "frames");
    EXPECT_EQ(modeOf(location.directory() / "history-corrupt-1000.sqlite-wal"), 0600u);
    // Both age out together.
    location.removeCorruptCopies(1001);
    EXPECT_TRUE(location.corruptCopies().empty());
}

TEST_F(LocationTests, MovingAMissingFileIsAnIOError) {
    makeDirectory();
    try {
        // The folder exists but holds no database, so the rename has nothing to move and the
        // system's reason ends up in the sentence.
        location.moveDatabaseAside(1);
        FAIL();
    } catch (const StoreError& error) {
        EXPECT_EQ(error.sentence(),
                  "Cannot move the corrupt history file: No such file or directory");
    }
}

TEST_F(LocationTests, DeleteFilesRemovesDatabaseAndCopies) {
    makeDirectory();
    for (const auto& file : location.databaseFiles()) {
        touch(file);
    }
    touch(location.directory() / "history-corrupt-1.sqlite");
    // Stands for a file that is not the store's; deletion goes by name and must not clear the
    // whole folder.
    touch(location.directory() / "unrelated");
    location.deleteFiles();
    EXPECT_FALSE(location.hasHistory());
    EXPECT_TRUE(std::filesystem::exists(location.directory() / "unrelated"));
}

TEST_F(LocationTests, ReadOnlyConnectionsCannotWrite) {
    // Creates the file first, since a read-only open of a missing database returns null.
    location.openReadWrite(HistoryMigrations(), true);
    auto db = location.openReadOnly();
    ASSERT_TRUE(db);
    EXPECT_TRUE(db->isReadOnly());
    EXPECT_THROW(db->execute("INSERT INTO session (boot_uuid, started_at) VALUES ('b', 1)"),
                 StoreError);
}

// --- Real damage: detected, moved aside and replaced. ---

// A database of several pages with every table in use, checkpointed so that
// everything lives in the main file.
void populate(const HistoryLocation& location) {
    // The writer takes over the connection and defines one series, to which the index 0 in the
    // buckets below refers.
    HistoryWriter writer(location.openReadWrite(HistoryMigrations(), true),
                         {{"cpu", "total", "", "fraction", 0.0001}});
    writer.transaction([&] {
        writer.beginSession("boot", 0);
        std::vector<ClosedBucket> buckets;
        // Buckets start ten seconds apart, from 0 to 29990. This many rows fill more than the
        // eight pages that damage() asks for.
        for (int i = 0; i < 3000; ++i) {
            buckets.push_back({0, i * 10, 0.1f, 0.9f, 1.0, 2});
        }
        writer.writeBuckets(buckets);
    });
    // The tests damage the main file alone; pages still in the log would be read in place of the
    // damaged ones and hide them.
    writer.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

enum class Damage { truncated, garbageHeader, overwrittenPages };

// Reads the whole file, spoils the bytes in memory and writes them back. No connection may be open
// on the file meanwhile.
void damage(const std::filesystem::path& file, Damage kind) {
    std::string bytes = testing::readFile(file);
    // Makes sure that each kind of damage hits pages in use, and keeps the subtraction in the
    // overwriting loop from wrapping round. A failed assertion here leaves only this function, not
    // the test that called it.
    ASSERT_GT(bytes.size(), 8u * 4096u);
    switch (kind) {
        case Damage::truncated:
            // The header is intact but describes a database three times as long as the file.
            bytes.resize(bytes.size() / 3);
            break;
        case Damage::garbageHeader:
            // The first 100 bytes are the SQLite header. Byte 0 becomes 0xA5 and byte 1 becomes
            // 0xA4, so the file is no longer recognised as a database.
            for (std::size_t i = 0; i < 100; ++i) {
                bytes[i] = static_cast<char>(0xA5 ^ i);
            }
            break;
        case Damage::overwrittenPages:
            // The first 4096 bytes and the last stay as they were, so the header still looks right
            // and the damage shows only when the pages between are read. Byte 4096 becomes 0x00
            // and byte 4097 becomes 0xEF.
            for (std::size_t i = 4096; i < bytes.size() - 4096; ++i) {
                bytes[i] = static_cast<char>((i * 7919) & 0xff);
            }
            break;
    }
    testing::writeFile(file, bytes);
}

class DamageTests : public ::testing::TestWithParam<Damage> {
protected:
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
};

TEST_P(DamageTests, IsMovedAsideAndReplacedByANewDatabase) {
    populate(location);
    damage(location.databaseURL(), GetParam());
    const auto damagedSize = std::filesystem::file_size(location.databaseURL());

    // This open only reports the damage and leaves the file in place, so that the next call still
    // finds it there.
    EXPECT_THROW(location.openReadWrite(HistoryMigrations(), false), StoreError);
    // The create flag is false here too, yet a new database appears: the flag concerns a file that
    // is missing, not one that has been moved aside as damaged.
    auto db = location.openDatabase(HistoryMigrations(), false, 5000);
    EXPECT_EQ(db->scalarInt("PRAGMA user_version"), 2);
    // The 3000 rows are not carried over; they remain only in the copy.
    EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM rollup_10s"), 0);
    EXPECT_EQ(names(location.corruptCopies()),
              (std::vector<std::string>{"history-corrupt-5000.sqlite"}));
    // The copy keeps the damaged content (the open only touched its header).
    EXPECT_EQ(std::filesystem::file_size(location.directory() / "history-corrupt-5000.sqlite"),
              damagedSize);
}

INSTANTIATE_TEST_SUITE_P(RealDamage, DamageTests,
                         ::testing::Values(Damage::truncated, Damage::garbageHeader,
                                           Damage::overwrittenPages));

TEST_F(LocationTests, AQuickCheckThatComplainsMakesTheFileCorrupt) {
    populate(location);
    // A row that breaks a NOT NULL constraint, slipped in behind the schema's back.
    const auto rewrite = [&](const char* from, const char* to) {
        // Each rewrite has its own connection, which is gone when the lambda returns, so the next
        // one to open the file reads the altered schema afresh.
        auto db = Connection::open(location.databaseURL().string(), false, false);
        // Lets the UPDATE below change the stored text of the schema. SQLite does not compare
        // existing rows with the new text, which is how the bad row gets past the constraint.
        db->execute("PRAGMA writable_schema = ON");
        Statement& update = db->statement(
            "UPDATE sqlite_master SET sql = replace(sql, ?, ?) WHERE name = 'session'");
        update.bind(std::string(from), 1);
        update.bind(std::string(to), 2);
        update.run();
    };
    // The text has to match the stored schema down to its spaces. If the schema's layout changes,
    // replace() finds nothing, the constraint stays and the insert below fails.
    rewrite("boot_uuid   TEXT    NOT NULL", "boot_uuid   TEXT");
    Connection::open(location.databaseURL().string(), false, false)
        ->execute("INSERT INTO session (boot_uuid, started_at) VALUES (NULL, 1)");
    // Puts the constraint back over a row that already breaks it. The pages themselves are sound,
    // so the fault is one of content and only a check of the rows can find it.
    rewrite("boot_uuid   TEXT,", "boot_uuid   TEXT    NOT NULL,");
    try {
        location.openReadWrite(HistoryMigrations(), false);
        FAIL() << "the quick check passed";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.isCorrupt()) << error.description();
    }
    EXPECT_TRUE(location.openDatabase(HistoryMigrations(), false, 7));
    EXPECT_EQ(names(location.corruptCopies()),
              (std::vector<std::string>{"history-corrupt-7.sqlite"}));
}

// --- Entries at the history paths that are not plain files. ---

// What a test puts at one of the history paths in place of a file.
enum class Entry {
    linkToDatabase,  // a symbolic link to another program's SQLite database
    linkToFile,      // a symbolic link to a plain file of the user's
    danglingLink,    // a symbolic link to a name that does not exist yet
    emptyDirectory,
    fullDirectory,  // a directory with a file in it
    fifo,
};

// The data folder holds a healthy history database beside the entry; a
// folder "outside" holds the files the links point to.
class OddEntryTests : public ::testing::Test {
protected:
    TempDirectory root;
    HistoryLocation location{root / "Quillmere"};
    // Lies beside the data folder and not in it, so that snapshots of it show any change made
    // through a link.
    std::filesystem::path outside = root / "outside";

    void SetUp() override {
        std::filesystem::create_directory(outside);
        {
            auto other = Connection::open((outside / "other.sqlite").string(), false, true);
            // The connection belongs to the inner scope, so it is closed before any test takes a
            // snapshot of the folder.
            other->execute("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('mine');");
        }
        // This file and the database both get mode 0644 below, which differs from the 0600 that
        // the store gives its own files.
        touch(outside / "notes.txt", 12);
        ::chmod((outside / "other.sqlite").c_str(), 0644);
        ::chmod((outside / "notes.txt").c_str(), 0644);
    }

    // A history database with one rollup row, all of it in the main file.
    void healthyDatabase() {
        // Creates the data folder as well if it is missing, so callers may remove it first.
        auto db = location.openReadWrite(HistoryMigrations(), true);
        db->execute(
            "INSERT INTO series (id, metric, field, unit) VALUES (1, 'm', 'f', 'u');"
            "INSERT INTO rollup_10s VALUES (1, 100, 1, 1, 1, 1);"
            "PRAGMA wal_checkpoint(TRUNCATE);");
    }

    // Puts the entry at the given path, which must be free: creating a link fails if the name is
    // taken.
    void place(Entry entry, const std::filesystem::path& at) {
        switch (entry) {
            case Entry::linkToDatabase:
                std::filesystem::create_symlink(outside / "other.sqlite", at);
                break;
            case Entry::linkToFile:
                std::filesystem::create_symlink(outside / "notes.txt", at);
                break;
            case Entry::danglingLink:
                // The target does not exist, so an open that followed the link would create it and
                // show up as a new file outside.
                std::filesystem::create_symlink(outside / "created.sqlite", at);
                break;
            case Entry::emptyDirectory:
                std::filesystem::create_directory(at);
                break;
            case Entry::fullDirectory:
                std::filesystem::create_directory(at);
                // The file inside keeps a plain removal of the directory from succeeding.
                touch(at / "inside", 3);
                break;
            case Entry::fifo:
                testing::makeFIFO(at);
                break;
        }
    }

    // Opens as the recorder does, guarded: no open of a history path may wait
    // for a writer that never comes.
    std::optional<StoreError> openAsTheRecorder(const std::filesystem::path& entry) {
        // Stays empty if the open succeeds, so callers test for false to mean success.
        std::optional<StoreError> failure;
        // Opening a FIFO can block until another process opens its other end. The open therefore
        // gets ten seconds, and the last function is there to release the FIFO so that a blocked
        // open can come to an end.
        const bool inTime = testing::finishesWithin(
            std::chrono::seconds(10),
            [&] {
                try {
                    // The fixed time 1000 is what puts "1000" into the name of a copy.
                    location.openDatabase(HistoryMigrations(), true, 1000);
                } catch (const StoreError& error) {
                    failure = error;
                }
            },
            [&] { testing::releaseFIFO(entry); });
        EXPECT_TRUE(inTime) << "the open blocked";
        return failure;
    }
};

// The database itself is a link, a directory or a FIFO: it is damaged. The
// entry itself (never what a link points to) is moved aside and a new
// database takes its place.
TEST_F(OddEntryTests, AnEntryInPlaceOfTheDatabaseIsMovedAsideAndReplaced) {
    const struct {
        const char* name;
        Entry entry;
    } cases[] = {
        {"a link to another program's database", Entry::linkToDatabase},
        {"a link to a file of the user's", Entry::linkToFile},
        {"a link to nothing", Entry::danglingLink},
        {"an empty directory", Entry::emptyDirectory},
        {"a FIFO", Entry::fifo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty data folder, so a copy left by the case before cannot
        // satisfy the checks.
        std::filesystem::remove_all(location.directory());
        std::filesystem::create_directory(location.directory());
        place(c.entry, location.databaseURL());
        // Remembered before the open and compared with the copy's type at the end: a link must
        // still be a link and a FIFO still a FIFO, which holds only if the entry itself was moved.
        const mode_t placed = testing::entryType(location.databaseURL());
        const auto before = testing::snapshot(outside);

        const auto failure = openAsTheRecorder(location.databaseURL());
        ASSERT_FALSE(failure) << failure->description();

        EXPECT_EQ(testing::snapshot(outside), before) << "something outside was changed";
        EXPECT_EQ(testing::entryType(location.databaseURL()), S_IFREG);
        EXPECT_EQ(modeOf(location.databaseURL()), 0600u);
        // The schema version shows that the new file was set up completely and is not merely an
        // empty one.
        EXPECT_EQ(count(*testing::inspect(location.databaseURL()), "PRAGMA user_version"), 2);
        EXPECT_EQ(testing::entryType(location.directory() / "history-corrupt-1000.sqlite"), placed);
    }
}

// A log or index file of the database that is not a file held none of the
// database's pages: SQLite never writes through a link or into a FIFO. It is
// removed (the entry, never its target) and the history stays.
TEST_F(OddEntryTests, AnEntryInPlaceOfTheLogOrIndexIsRemovedAndTheHistoryKept) {
    const struct {
        const char* name;
        std::size_t file;  // index into databaseFiles()
        Entry entry;
    } cases[] = {
        {"the log links to a file of the user's", 1, Entry::linkToFile},
        {"the log links to another database", 1, Entry::linkToDatabase},
        {"the index links to nothing", 2, Entry::danglingLink},
        {"the index links to a file of the user's", 2, Entry::linkToFile},
        {"the log is a FIFO", 1, Entry::fifo},
        {"the index is a FIFO", 2, Entry::fifo},
        {"the log is an empty directory", 1, Entry::emptyDirectory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(location.directory());
        healthyDatabase();
        const auto path = location.databaseFiles()[c.file];
        // Clears the name for the entry. The file may already have gone when its connection
        // closed, and removing a missing file is not an error.
        std::filesystem::remove(path);
        place(c.entry, path);
        const auto before = testing::snapshot(outside);

        const auto failure = openAsTheRecorder(path);
        ASSERT_FALSE(failure) << failure->description();

        EXPECT_EQ(testing::snapshot(outside), before) << "something outside was changed";
        // The row lives in the main file, thanks to the checkpoint in healthyDatabase(), so losing
        // the log or the index must not lose it.
        EXPECT_EQ(
            count(*testing::inspect(location.databaseURL()), "SELECT COUNT(*) FROM rollup_10s"), 1);
        // A bad log or index does not make the database corrupt, so nothing may have been moved
        // aside.
        EXPECT_TRUE(location.corruptCopies().empty());
        // The type is 0 when nothing is there. SQLite may have made a regular file in place of the
        // entry or removed it again on closing, so both results are accepted.
        const auto type = testing::entryType(path);
        EXPECT_TRUE(type == 0 || type == S_IFREG) << "still there: " << type;
    }
}

// What cannot be moved out of the way leaves a clear failure, and the
// database and the entry as they were.
TEST_F(OddEntryTests, AnEntryThatCannotBeRemovedFailsTheOpen) {
    healthyDatabase();
    // An empty directory at this place would simply be removed; the file inside is what makes the
    // open fail.
    place(Entry::fullDirectory, location.databaseFiles()[2]);
    const auto failure = openAsTheRecorder(location.databaseFiles()[2]);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), StoreError::Kind::io);
    EXPECT_EQ(failure->sentence(), "Cannot remove history.sqlite-shm: Directory not empty");
    EXPECT_TRUE(std::filesystem::exists(location.databaseFiles()[2] / "inside"));
    // The failure is an I/O error and not corruption, so the healthy database must not be moved
    // aside either.
    EXPECT_TRUE(location.corruptCopies().empty());
}

// A directory moved aside as a corrupt copy ages out like any copy.
TEST_F(OddEntryTests, ADirectoryMovedAsideAgesOut) {
    std::filesystem::create_directory(location.directory());
    place(Entry::emptyDirectory, location.databaseURL());
    ASSERT_FALSE(openAsTheRecorder(location.databaseURL()));
    // The copy carries the time 1000, which lies before the limit of 2000. Its removal has to cope
    // with a directory where copies are usually files.
    location.removeCorruptCopies(2000);
    EXPECT_TRUE(location.corruptCopies().empty());
}

TEST_F(OddEntryTests, OnlyFilesAndDirectoriesOfTheirOwnHaveTheirModesChanged) {
    std::filesystem::create_directory(location.directory());
    const auto link = location.directory() / "link";
    std::filesystem::create_symlink(outside / "notes.txt", link);
    const auto file = location.directory() / "file";
    touch(file);
    ::chmod(file.c_str(), 0644);
    const auto before = testing::snapshot(outside);

    // An ordinary chmod follows links and would change notes.txt outside from 0644 to 0600. The
    // call on the link has to leave the target alone, while the one on the plain file takes
    // effect.
    restrictPermissions(link, 0600);
    restrictPermissions(file, 0600);
    EXPECT_EQ(testing::snapshot(outside), before);
    EXPECT_EQ(modeOf(file), 0600u);
}

// The data folder may itself be a link (to another disk, say): that is the
// user's arrangement and its target is the data folder.
TEST_F(OddEntryTests, ADataFolderThatIsALinkIsFollowed) {
    // Unlike a link at the database's name, a link at the folder's name is kept: the database is
    // created in the target, and the target is what receives the private mode 0700.
    const auto real = root / "elsewhere";
    std::filesystem::create_directory(real);
    std::filesystem::create_symlink(real, location.directory());
    auto db = location.openDatabase(HistoryMigrations(), true, 1000);
    ASSERT_TRUE(db);
    EXPECT_EQ(testing::entryType(real / "history.sqlite"), S_IFREG);
    EXPECT_EQ(modeOf(real), 0700u);
    EXPECT_TRUE(location.databaseExists());
}

}  // namespace
}  // namespace quillmere
