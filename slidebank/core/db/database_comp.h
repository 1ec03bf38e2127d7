// One open assay database as an object: the engine connection, one table
// cursor and data source per table, the measurement/setup pair lists, the
// Modified and ReadOnly flags and the table and record services that every
// part of the program uses. The database window is a thin shell over it.
#pragma once

#include "core/db/connection.h"
#include "core/db/file_kind.h"
#include "core/db/file_signer.h"
#include "core/db/password_setting.h"
#include "core/db/query.h"
#include "core/db/table.h"
#include "core/db/working_copy.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace slidebank::db {

// How the database reaches the user: the program's message box.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Flags as the Windows message-box flags (0x2010 stop icon and OK).
    virtual int Execute(const std::string& text, const std::string& caption, int flags) = 0;
};

// The data source of one table (index-aligned with Tables).
struct DataSource {
    Table* dataSet = nullptr;
    bool autoEdit = false;
};

// Fills the field definitions of a table about to be created.
using FieldDefinitionEvent = std::function<void(Table&)>;

class DatabaseComp {
public:
    struct Services {
        FileSigner* signer = nullptr;             // signs a modified file on close
        const SettingsSource* settings = nullptr; // the default password setting
        MessageSink* messages = nullptr;          // message boxes
    };

    DatabaseComp() = default;
    explicit DatabaseComp(Services services) : services_(services) {}
    ~DatabaseComp();
    DatabaseComp(const DatabaseComp&) = delete;
    DatabaseComp& operator=(const DatabaseComp&) = delete;

    // --- opening and closing ---------------------------------------------
    // 1 opened; 0 the password was refused (the open road asks for
    // another); -1 no tables; kFileRefused the file is missing, unreadable,
    // no database or damaged (its message was shown; no password can help).
    // An Access file is imported into a private database and always opened
    // read-only. The show flag builds a tab per table through OnShowTable.
    static constexpr int kFileRefused = -2;
    int OpenDatabase(const std::string& path, const std::string& password, bool readOnly,
                     bool show = true);
    // Sets DatabaseFolder from the path.
    bool ConfigureDataSource(const std::string& path, bool readOnly);
    // Closes everything; a database whose content changed is written back to
    // its file, and a Modified one is signed. Safe on a database never opened.
    void CloseDatabase();
    // Signs the file of the caption (after the engine has let it go).
    bool SignDatabaseFile();
    // Brings the file up to date while the database stays open: a changed
    // database is written back as closing does (signed when Modified). True
    // when the file holds the current content; false with LastCloseError.
    bool WriteBackNow();

    // --- tables ------------------------------------------------------------
    Table* FindTable(const std::string& name) const;
    Table* FindTableIndex(const std::string& name, int& index) const;
    Table* FindOpenTable(const std::string& name) const;
    void GetTable(const std::string& name, Table*& table) const;
    bool HasTable(const std::string& name) const { return FindTable(name) != nullptr; }
    bool TableExists(const std::string& name) const { return HasTable(name); }
    int GetTableNames(std::vector<std::string>& list) const;

    // --- records -----------------------------------------------------------
    void AppendRecord(const std::string& table, const std::vector<std::string>& fieldNames,
                      const std::vector<std::string>& values);
    // n = -1 the last record, otherwise the n-th record from the end (1 the
    // last). A failed change is reported (DbError), never lost silently.
    void UpdateRecord(const std::string& table, const std::vector<std::string>& fieldNames, int n,
                      const std::vector<std::string>& values);
    std::int64_t GetLastRecordInteger(const std::string& table, const std::string& field);
    std::string GetLastRecordText(const std::string& table, const std::string& field);

    // --- creating ----------------------------------------------------------
    bool AddTable(const std::string& name, const std::string& keyFields, bool show,
                  FieldDefinitionEvent handler);
    bool CreateOrOpenDatabase(const std::string& path, int count, const std::string& password,
                              const std::vector<std::string>* keys,
                              const std::vector<std::string>* links,
                              const std::vector<std::string>& names);
    bool CreateDatabaseFile(const std::string& path, const std::string& password);
    bool SetDatabasePassword(const std::string& path, const std::string& oldPassword, bool report,
                             const std::string& newPassword);

    // --- queries, names, flags ---------------------------------------------
    // Owned by the database, freed by CloseDatabase.
    Query* CreateQuery();
    std::string EscapeReservedWord(const std::string& name);
    void SetModified() { Modified = true; }
    bool IsReadOnly() const { return ReadOnly; }
    void DisableAllControls();
    void EnableAllControls();

    // A further cursor on the same connection (the views' own tables).
    std::unique_ptr<Table> OpenOwnTable(const std::string& name, const RowFilter& filter = {});

    // The default password of the settings.
    std::string DefaultPassword() const;

    // --- state ---------------------------------------------------------------
    std::vector<std::unique_ptr<Table>> Tables;
    std::vector<std::unique_ptr<DataSource>> DataSources;
    Table* MasterTable = nullptr;
    Table* DetailTable = nullptr;
    DataSource* MasterSource = nullptr;
    std::string MasterFields, DetailFields;
    FieldDefinitionEvent FieldDefinitionHandler;
    bool CanCreateTables = true;
    bool Modified = false;
    bool ReadOnly = false;
    bool ControlsDisabled = false;
    std::vector<std::string> DataTables, SetupTables; // empty: no pairs recorded
    std::string DatabaseFolder;                       // with its trailing "/"
    std::string Caption;                              // "Database Open: " + path

    Connection* EngineDatabase() const { return engine_.get(); }
    // The file the window shows (the caption without "Database Open: ").
    std::string FilePath() const;
    // The private SQLite file the engine works on (for decoding and merging,
    // which start from a copy of it).
    std::filesystem::path WorkingFile() const { return working_; }
    bool IsAccessFile() const { return fromAccess_; }

    // Builds a table's tab (the window's part).
    std::function<void(Table&)> OnShowTable;
    // Runs before each message of the database is shown (the open road
    // settles first what must be reported ahead of it).
    std::function<void()> OnBeforeMessage;
    // Test hook: runs after each write-back step.
    std::function<void(WriteBackStep)> WriteBackHook;
    // Raised when the write-back of the last close failed (the original file
    // is untouched then).
    std::string LastCloseError;

private:
    void Message(const std::string& text, const std::string& caption);
    void AddDataSource(Table& table, std::size_t at);
    void ReadDetailList();
    // `kind` is the file's kind as the caller decided it.
    bool OpenWorking(const std::string& path, FileKind kind, const std::string& password,
                     bool readOnly, bool mayCreate);

    Services services_;
    std::unique_ptr<PrivateFolder> folder_;
    std::unique_ptr<Connection> engine_;
    std::filesystem::path working_;
    std::string path_;
    bool fromAccess_ = false;
    bool writable_ = false;
    std::uint32_t openCounter_ = 0;
    std::vector<std::unique_ptr<Query>> queries_;
};

} // namespace slidebank::db
