/*
 * Carries one assay database from opening to write-back, while the program works on a private copy
 * instead of on the file itself. OpenWorking fills a private folder with that copy, or with an
 * import of an Access file, and opens the engine on it; the open methods then add a cursor and a
 * data source per table at the same index. Record and table services find their cursor by name and
 * move that shared cursor. CloseDatabase lets go of the cursors, then the engine, and only then
 * compares change counters and replaces the file. Changes therefore reach the file on a close or
 * through WriteBackNow, not when a record is posted.
 */
#include "core/db/database_comp.h"

#include "core/db/db_error.h"
#include "core/db/file_check.h"
#include "core/db/jet_import.h"
#include "core/db/password_verifier.h"
#include "core/db/sql_text.h"
#include "core/openroad/open_rules.h"
#include "platform/msgbox.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace slidebank::db {

namespace fs = std::filesystem;

namespace {

constexpr int kStopOk = MB_TASKMODAL | MB_ICONSTOP | MB_OK;

// Splits at each semicolon and keeps empty parts, so positions in two lists still match: "A;B"
// gives "A" and "B", "A;" gives "A" and an empty text, and an empty list gives one empty text.
std::vector<std::string> SplitList(const std::string& list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto at = list.find(';', start);
        out.push_back(list.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    return out;
}

// Lowers byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a plain char above 127 can have.
std::string Lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Destroying an open database can still write it back and sign it. The signer and the message sink
// are plain pointers that may be called from here, so they must outlive this object.
DatabaseComp::~DatabaseComp() {
    try {
        CloseDatabase();
    } catch (...) {
        // Destruction never throws; CloseDatabase reports its own failures.
    }
}

// The hook runs even when no message sink is set; the text is then dropped.
void DatabaseComp::Message(const std::string& text, const std::string& caption) {
    if (OnBeforeMessage)
        OnBeforeMessage();
    if (services_.messages)
        services_.messages->Execute(text, caption, kStopOk);
}

std::string DatabaseComp::DefaultPassword() const {
    return db::DefaultPassword(services_.settings);
}

// The path in the caption wins, and path_ serves only while the caption holds none. Write-back and
// signing both ask here for their target, so changing Caption also changes which file they touch.
std::string DatabaseComp::FilePath() const {
    const std::string shown = captionPath(Caption);
    return shown.empty() ? path_ : shown;
}

// Sets the folder and opens nothing; the second parameter is not used. An empty path is reported
// and leaves DatabaseFolder as it was.
bool DatabaseComp::ConfigureDataSource(const std::string& path, bool) {
    if (path.empty()) {
        Message("Unable to create DSN for ODBC driver.  ODBC drivers installed?", "Database Error");
        return false;
    }
    // A relative path is resolved against the current directory. "/a/run.db" gives "/a/", while
    // "/run.db" gives "/", which already ends in a slash and gets no second one.
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    DatabaseFolder = folder.string();
    if (DatabaseFolder.empty() || DatabaseFolder.back() != '/')
        DatabaseFolder += '/';
    return true;
}

// Returns true with engine_ open on a private file. False stands for a refused password, or for a
// file of another kind when mayCreate is false; exceptions stand for failed reading. The callers
// clean up with CloseDatabase in both cases.
bool DatabaseComp::OpenWorking(const std::string& path, FileKind kind, const std::string& password,
                               bool readOnly, bool mayCreate) {
    folder_ = std::make_unique<PrivateFolder>();
    path_ = path;
    if (kind == FileKind::Jet3 || kind == FileKind::Jet4) {
        const std::string stored = ReadJetPassword(path, kind);
        // An Access file that stores no password opens with whatever password was given.
        if (!stored.empty() && stored != password)
            return false;
        working_ = folder_->Path() / "import.db";
        {
            // The import connection lives in its own block so that it is closed before the same
            // file is opened again read-only. A journal in memory and no syncing are enough, since
            // a failed import is thrown away and started afresh from the source.
            Connection import(working_, Connection::Mode::Create);
            import.Exec("PRAGMA journal_mode=MEMORY");
            import.Exec("PRAGMA synchronous=OFF");
            ImportJetDatabase(path, import);
        }
        engine_ = std::make_unique<Connection>(working_, Connection::Mode::ReadOnly);
        fromAccess_ = true;
        writable_ = false;
        return true;
    }
    if (kind != FileKind::Sqlite) {
        if (!mayCreate)
            return false;
        throw DbError("not a database file: " + path);
    }
    // The password is checked on the file as it lies, so that a wrong one
    // costs no copy; the copy must then hold the verifier that was checked
    // (the file may have been replaced in between).
    std::optional<PasswordRecord> verifier;
    {
        const Connection original(path, Connection::Mode::Immutable);
        verifier = ReadPasswordRecord(original);
    }
    if (!PasswordMatches(verifier, password))
        return false;
    working_ = folder_->Path() / "work.db";
    CopyDatabaseContent(path, working_);
    // Taken before the engine opens the copy, so that a different counter at close means that this
    // session changed the content.
    openCounter_ = DatabaseChangeCounter(working_);
    engine_ = std::make_unique<Connection>(working_, readOnly ? Connection::Mode::ReadOnly
                                                              : Connection::Mode::ReadWrite);
    if (ReadPasswordRecord(*engine_) != verifier) {
        engine_.reset();
        return false;
    }
    // Set only after the copy is accepted. If the verifier check above throws, engine_ exists but
    // writable_ is still false from the last close, so the caller's CloseDatabase writes nothing
    // back.
    fromAccess_ = false;
    writable_ = !readOnly;
    return true;
}

// The steps run from cheap to costly: folder, file check, password and copy, schema, then one
// cursor per table. Failures after the folder step end in CloseDatabase, so no half-opened state
// is left to the caller.
int DatabaseComp::OpenDatabase(const std::string& path, const std::string& password, bool readOnly,
                               bool show) {
    if (!ConfigureDataSource(path, readOnly))
        return -1;
    // A file that cannot be an assay database is refused for what it is;
    // asking for another password would not help.
    const FileCheck check = CheckDatabaseFile(path);
    if (check.problem != FileProblem::None) {
        Message(FileProblemMessage(path, check), "Open Database");
        CloseDatabase();
        return kFileRefused;
    }
    try {
        if (!OpenWorking(path, check.kind, password, readOnly, false)) {
            CloseDatabase();
            return 0;
        }
    } catch (const std::exception& e) {
        // The password was not refused (that returns above): reading the
        // file failed, so it is damaged, never opened with part of its rows.
        CloseDatabase();
        Message(DamagedFileMessage(path, e.what()), "Open Database");
        return kFileRefused;
    }
    ReadOnly = readOnly || fromAccess_;
    // The schema is read once for all tables, and the fields found here are handed to Table::Open
    // below.
    const std::vector<Connection::TableSchema> schema = engine_->Catalog();
    if (schema.empty()) {
        Message("Unable to read database table structure.  Cannot open database", "Open Database");
        CloseDatabase();
        return -1;
    }
    std::string leftOut;
    // Cursors reach their rows by rowid, so a table without row identity gets neither cursor nor
    // data source. Its name is collected for the message: A and then B build up "'A', 'B'".
    for (const auto& [name, rowIdentity, fields] : schema) {
        if (!rowIdentity) {
            leftOut += (leftOut.empty() ? "'" : ", '") + name + "'";
            continue;
        }
        Tables.push_back(std::make_unique<Table>(*engine_, name));
        // The reference stays valid while Tables grows, because the vector holds pointers and the
        // table itself does not move.
        Table& table = *Tables.back();
        table.SetReadOnly(ReadOnly);
        AddDataSource(table, DataSources.size());
        table.Open(fields);
        table.Last();
        table.First();
        if (name == "DetailList")
            ReadDetailList();
        if (name == "Data" || name == "DATA") {
            DataTables.push_back("Data");
            SetupTables.push_back("Setup");
        }
        // ReadDetailList walks the cursor down the list, so it is set back to the first row before
        // the table is shown.
        table.First();
        if (show && OnShowTable)
            OnShowTable(table);
    }
    if (Tables.empty()) {
        Message("Unable to read database table structure.  Cannot open database", "Open Database");
        CloseDatabase();
        return -1;
    }
    // A partly shown database still counts as opened: the user is told which tables are missing
    // and the result stays 1.
    if (!leftOut.empty())
        Message("These tables have no row identity and cannot be shown: " + leftOut + ".",
                "Open Database");
    Caption = databaseCaption(path);
    return 1;
}

// Expects DetailList to be among Tables and already open, as it is when OpenDatabase calls this in
// its loop; the pointer is used unchecked.
void DatabaseComp::ReadDetailList() {
    Table* list = FindOpenTable("DetailList");
    // The last ID says how many pairs the list holds; it is stored data, so
    // it may name fewer rows than there are, never more.
    const std::int64_t n =
        std::min<std::int64_t>(GetLastRecordInteger("DetailList", "ID"), list->RecordCount());
    // GetLastRecordInteger moved this same cursor to the last row, so the walk has to start over.
    list->First();
    auto text = [&](const char* field) {
        return list->HasField(field) ? list->FieldText(field) : std::string();
    };
    // The first pair is taken before the loop, which then adds n - 1 more. With a last ID of 5 but
    // 3 rows, n is 3 and the loop runs for i = 1 and 2, giving three pairs. A missing field gives
    // an empty text, so both lists keep equal length.
    DataTables.push_back(text("Data"));
    SetupTables.push_back(text("Setup"));
    for (std::int64_t i = 1; i < n; ++i) {
        list->Next();
        DataTables.push_back(text("Data"));
        SetupTables.push_back(text("Setup"));
    }
}

// Passing the table's own index in Tables keeps the two vectors aligned; a caller that inserts in
// the middle must use the same position for both.
void DatabaseComp::AddDataSource(Table& table, std::size_t at) {
    auto source = std::make_unique<DataSource>();
    source->dataSet = &table;
    source->autoEdit = false;
    DataSources.insert(DataSources.begin() + static_cast<std::ptrdiff_t>(at), std::move(source));
}

// Order matters here: queries and tables work on the connection and go before it, the engine
// closes before the working file is compared and copied, and the folder holding that file goes
// last. A second call finds no engine and writes nothing.
void DatabaseComp::CloseDatabase() {
    for (auto& t : Tables)
        t->Close();
    queries_.clear();
    Tables.clear();
    DataSources.clear();
    MasterTable = DetailTable = nullptr;
    MasterSource = nullptr;
    MasterFields.clear();
    DetailFields.clear();
    // CreateOrOpenDatabase reads this handler, so a caller has to set it again after a close.
    FieldDefinitionHandler = nullptr;
    const bool hadEngine = engine_ != nullptr;
    engine_.reset();

    if (hadEngine && writable_ && !fromAccess_) {
        const bool changed = DatabaseChangeCounter(working_) != openCounter_;
        // Modified forces a write even when the counter stands still, because the file must then
        // be signed anew. A change without Modified is written with no signer.
        if (changed || Modified) {
            try {
                LastCloseError.clear();
                // A false result means the signing failed and is only recorded in LastCloseError;
                // an exception is recorded and also shown to the user.
                if (!WriteBack(working_, FilePath(), Modified ? services_.signer : nullptr,
                               WriteBackHook))
                    LastCloseError = "the file could not be signed";
            } catch (const std::exception& e) {
                LastCloseError = e.what();
                Message("Unable to write database file '" + FilePath() + "': " + e.what(),
                        "Database Error");
            }
        }
    }
    writable_ = false;
    folder_.reset();
}

// Makes the same decision as CloseDatabase but keeps the engine open and shows no message. With
// nothing to write, as for a read-only or imported database, the answer is true.
bool DatabaseComp::WriteBackNow() {
    if (!engine_ || !writable_ || fromAccess_)
        return true;
    const std::uint32_t counter = DatabaseChangeCounter(working_);
    if (counter == openCounter_ && !Modified)
        return true;
    LastCloseError.clear();
    try {
        if (!WriteBack(working_, FilePath(), Modified ? services_.signer : nullptr, WriteBackHook))
            LastCloseError = "the file could not be signed";
        // Reached only when WriteBack did not throw. After an exception the old counter stays, so
        // the next call or the close tries again. Modified is not reset here, so a Modified
        // database is written and signed again each time.
        openCounter_ = counter;
    } catch (const std::exception& e) {
        LastCloseError = e.what();
    }
    return LastCloseError.empty();
}

bool DatabaseComp::SignDatabaseFile() {
    return services_.signer && services_.signer->SignFile(FilePath());
}

Table* DatabaseComp::FindTable(const std::string& name) const {
    int index = -1;
    return FindTableIndex(name, index);
}

// Names are compared exactly, with case. The index also fits DataSources; it is -1 when nothing
// matches.
Table* DatabaseComp::FindTableIndex(const std::string& name, int& index) const {
    index = -1;
    for (std::size_t i = 0; i < Tables.size(); ++i)
        if (Tables[i]->TableName() == name) {
            index = static_cast<int>(i);
            return Tables[i].get();
        }
    return nullptr;
}

Table* DatabaseComp::FindOpenTable(const std::string& name) const {
    Table* t = FindTable(name);
    return t && t->Active() ? t : nullptr;
}

// Leaves the caller's pointer untouched when there is no such table, so a preset value survives.
void DatabaseComp::GetTable(const std::string& name, Table*& table) const {
    if (Table* t = FindTable(name))
        table = t;
}

// Adds to the list without clearing it; the result counts the tables, not the entries of the list.
int DatabaseComp::GetTableNames(std::vector<std::string>& list) const {
    for (const auto& t : Tables)
        list.push_back(t->TableName());
    return static_cast<int>(Tables.size());
}

// Names and values are paired by position, and the longer list's surplus is ignored. Empty values
// are skipped, leaving those fields as Append set them. An unknown table name is passed over
// without an error.
void DatabaseComp::AppendRecord(const std::string& tableName,
                                const std::vector<std::string>& fieldNames,
                                const std::vector<std::string>& values) {
    Table* table = FindTable(tableName);
    if (!table)
        return;
    table->Append();
    try {
        for (std::size_t i = 0; i < fieldNames.size() && i < values.size(); ++i)
            if (!values[i].empty())
                table->SetFieldText(fieldNames[i], values[i]);
        // A new detail row is tied to the master's current record by copying the link fields in
        // list order. This comes after the caller's values, so the master's values win.
        if (table == DetailTable && MasterTable && MasterTable->Active()) {
            const auto masters = SplitList(MasterFields);
            const auto details = SplitList(DetailFields);
            for (std::size_t i = 0; i < masters.size() && i < details.size(); ++i)
                table->SetFieldValue(details[i], MasterTable->FieldValue(masters[i]));
        }
    } catch (...) {
        table->Cancel();
        throw;
    }
    table->Post();
}

void DatabaseComp::UpdateRecord(const std::string& tableName,
                                const std::vector<std::string>& fieldNames, int n,
                                const std::vector<std::string>& values) {
    Table* table = FindOpenTable(tableName);
    if (!table)
        return;
    if (n == -1) {
        table->Last();
    } else {
        // Counts back from the end: with 10 records and n = 3, MoveBy(7) from the first record
        // lands on the eighth, the third from the end. Asking for more records than there are
        // changes nothing.
        const int count = table->RecordCount();
        if (count == 0 || count < n)
            return;
        table->First();
        table->MoveBy(count - n);
    }
    if (table->IsEmpty())
        return;
    try {
        table->Edit();
        // An empty value means "leave as it is", so this method cannot be used to blank a field.
        for (std::size_t i = 0; i < fieldNames.size() && i < values.size(); ++i)
            if (!values[i].empty())
                table->SetFieldText(fieldNames[i], values[i]);
        table->Post();
        table->Last();
    } catch (...) {
        // Drops the pending edit and reloads the cursor before the error goes on to the caller.
        table->Cancel();
        table->Refresh();
        throw;
    }
}

// Moves the table's shared cursor to its last record and leaves it there. The result is -1 without
// an open table, and 0 for an empty table, a missing field or a value that is no whole number in
// range.
std::int64_t DatabaseComp::GetLastRecordInteger(const std::string& tableName,
                                                const std::string& field) {
    Table* table = FindOpenTable(tableName);
    if (!table)
        return -1;
    if (!table->Eof())
        table->Last();
    if (!table->HasField(field) || table->IsEmpty())
        return 0;
    const Variant& v = table->FieldValue(field);
    if (v.is<std::int64_t>())
        return v.get<std::int64_t>();
    if (v.is<double>()) {
        const double d = v.get<double>();
        // The bound lies just under the largest 64-bit integer, about 9.22e18, so rounding cannot
        // overflow; infinities and NaN give 0. Halves round away from zero: 2.5 becomes 3.
        return std::isfinite(d) && std::fabs(d) < 9.2e18 ? std::llround(d) : 0;
    }
    if (v.is<std::string>()) {
        const auto& s = v.get<std::string>();
        std::int64_t out = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        // The whole text has to be a number: "12" gives 12, while "12 " and "12a" give 0.
        return ec == std::errc() && p == s.data() + s.size() ? out : 0;
    }
    return 0;
}

std::string DatabaseComp::GetLastRecordText(const std::string& tableName,
                                            const std::string& field) {
    Table* table = FindOpenTable(tableName);
    if (!table)
        return "";
    if (!table->Eof())
        table->Last();
    if (!table->HasField(field) || table->IsEmpty())
        return "";
    return VariantToText(table->FieldValue(field));
}

// Returns false only when creating is switched off; a missing or read-only database throws. The
// handler defines the fields and the key index is added before CreateTable, and the table joins
// Tables only once it has been created.
bool DatabaseComp::AddTable(const std::string& name, const std::string& keyFields, bool show,
                            FieldDefinitionEvent handler) {
    if (!CanCreateTables)
        return false;
    if (!engine_)
        throw DbError("no database is open");
    FieldDefinitionHandler = handler;
    auto table = std::make_unique<Table>(*engine_, name);
    if (handler)
        handler(*table);

    std::vector<std::string> sorted;
    for (const auto& t : Tables)
        sorted.push_back(Lower(t->TableName()));
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Finds the place that keeps Tables in case-insensitive name order, provided it is so already.
    // With Data, Setup and Zones open, "Results" falls before "setup", so it goes in at index 1.
    const auto p = static_cast<std::size_t>(
        std::lower_bound(sorted.begin(), sorted.end(), Lower(name)) - sorted.begin());
    const std::size_t at = std::min(p, Tables.size());

    if (!keyFields.empty())
        table->AddIndex("PRIMARY", keyFields, true, true);
    table->SetReadOnly(ReadOnly);
    if (ReadOnly || engine_->IsReadOnly())
        throw DbError("database is read-only: table '" + name + "' cannot be created");
    table->CreateTable();
    Table& ref = *table;
    Tables.insert(Tables.begin() + static_cast<std::ptrdiff_t>(at), std::move(table));
    AddDataSource(ref, at);
    ref.Open();
    if (show && OnShowTable)
        OnShowTable(ref);
    return true;
}

// Builds a database holding just the password verifier in a scratch folder and then writes it to
// the path, unsigned. An existing file is never replaced: it ends in the same message as other
// failures.
bool DatabaseComp::CreateDatabaseFile(const std::string& path, const std::string& password) {
    try {
        if (fs::exists(path))
            throw DbError("file exists");
        PrivateFolder scratch;
        const fs::path fresh = scratch.Path() / "new.db";
        {
            // The block closes the connection, so the file is complete before WriteBack reads it.
            Connection c(fresh, Connection::Mode::Create);
            StorePasswordVerifier(c, password);
        }
        WriteBack(fresh, path, nullptr);
        return true;
    } catch (const std::exception&) {
        Message("Unable to create file '" + path + "'.  DAO installed correctly?",
                "Database Error");
        return false;
    }
}

bool DatabaseComp::SetDatabasePassword(const std::string& path, const std::string& oldPassword,
                                       bool report, const std::string& newPassword) {
    try {
        if (DetectFileKind(path) != FileKind::Sqlite)
            throw DbError("only databases written by this program can change their password");
        const auto content = SqliteContentLength(path);
        // Bytes beyond the SQLite content are taken as a signature: content of 8192 bytes in a
        // file of 8400 means it was signed, and it is signed again after the change.
        const bool wasSigned = content && fs::file_size(path) > *content;
        PrivateFolder scratch;
        const fs::path work = scratch.Path() / "work.db";
        CopyDatabaseContent(path, work);
        {
            Connection c(work, Connection::Mode::ReadWrite);
            // The old password is checked on the copy that is about to be changed, so a wrong one
            // leaves the file itself untouched.
            if (!CheckPasswordVerifier(c, oldPassword))
                throw DbError("wrong password");
            StorePasswordVerifier(c, newPassword);
        }
        if (!WriteBack(work, path, wasSigned ? services_.signer : nullptr))
            throw DbError("the file could not be signed");
        return true;
    } catch (const std::exception&) {
        if (report)
            Message("Unable to change database password!", "Change password");
        return false;
    }
}

// For a new path the file is created first, then the named tables in its working copy; for an
// existing file nothing is created and the named tables are only opened. The four links are master
// table, detail table, master fields and detail fields.
bool DatabaseComp::CreateOrOpenDatabase(const std::string& path, int count,
                                        const std::string& password,
                                        const std::vector<std::string>* keys,
                                        const std::vector<std::string>* links,
                                        const std::vector<std::string>& names) {
    if (!CanCreateTables)
        return false;
    if (!ConfigureDataSource(path, false))
        return false;
    const bool isNew = !fs::exists(path);
    if (isNew && !CreateDatabaseFile(path, password))
        return false;
    // Deletes only a file that this call created. It has to run after CloseDatabase, which may
    // write the changed working copy back to the path; deleted earlier, the file could reappear.
    auto removeNew = [&] {
        if (isNew) {
            std::error_code ec;
            fs::remove(path, ec);
        }
    };
    try {
        // Access files are turned away here even when they open, since their import is read-only.
        if (!OpenWorking(path, DetectFileKind(path), password, false, true) || fromAccess_) {
            CloseDatabase();
            removeNew();
            return false;
        }
    } catch (const std::exception&) {
        CloseDatabase();
        removeNew();
        return false;
    }

    // An existing file with a count of 0 means "open whatever is there", again without the tables
    // that lack row identity.
    if (!isNew && count == 0) {
        for (const auto& name : engine_->TableNames()) {
            if (!engine_->HasRowIdentity(name))
                continue;
            Tables.push_back(std::make_unique<Table>(*engine_, name));
            Table& table = *Tables.back();
            AddDataSource(table, DataSources.size());
            table.DisableControls();
            table.Open();
            table.Last();
        }
    }
    ReadOnly = false;
    const bool linked = links && links->size() >= 4;
    // Without this cap the loop would read past the end of names.
    if (count > static_cast<int>(names.size()))
        count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        const std::string key = keys && static_cast<std::size_t>(i) < keys->size()
                                    ? (*keys)[static_cast<std::size_t>(i)]
                                    : std::string();
        Tables.push_back(std::make_unique<Table>(*engine_, name));
        Table& table = *Tables.back();
        if (isNew && FieldDefinitionHandler)
            FieldDefinitionHandler(table);
        // With links, the master is indexed on its link fields and its entry in keys is not used;
        // the detail table gets its link index and, if given, its key. Other tables get no index
        // here. Without links, a table's key alone decides.
        if (linked) {
            if (name == (*links)[0])
                table.AddIndex("MASTERLINK", (*links)[2], true, true);
            if (name == (*links)[1]) {
                table.AddIndex("DETAILLINK", (*links)[3], false, false);
                if (!key.empty())
                    table.AddIndex("PRIMARY", key, true, true);
            }
        } else if (!key.empty()) {
            table.AddIndex("PRIMARY", key, true, true);
        }
        CanCreateTables = true;
        if (isNew) {
            try {
                table.CreateTable();
            } catch (const std::exception&) {
                // From here on AddTable and CreateOrOpenDatabase return false at once, until a
                // caller sets the flag again.
                CanCreateTables = false;
                CloseDatabase();
                removeNew();
                Message("Unable to create database tables.  BDE installed?", "Database Error");
                return false;
            }
        }
        AddDataSource(table, DataSources.size());
        if (linked && name == (*links)[0]) {
            MasterTable = &table;
            // The source added just above is the last one, so back() belongs to this table.
            MasterSource = DataSources.back().get();
        }
        if (linked && name == (*links)[1])
            DetailTable = &table;
        try {
            table.Open();
        } catch (const std::exception&) {
            Message("This is not a valid Tarvine database file.\rPlease select another file.",
                    "Open Database");
            CloseDatabase();
            removeNew();
            return false;
        }
    }
    // AppendRecord splits these two lists to fill the link fields of new detail rows.
    if (linked) {
        MasterFields = (*links)[2];
        DetailFields = (*links)[3];
    }
    Caption = databaseCaption(path);
    return true;
}

// The pointer stays good while further queries are added, since the list holds pointers; it ends
// with CloseDatabase.
Query* DatabaseComp::CreateQuery() {
    if (!engine_)
        throw DbError("no database is open");
    queries_.push_back(std::make_unique<Query>(*engine_));
    return queries_.back().get();
}

std::string DatabaseComp::EscapeReservedWord(const std::string& name) {
    return db::EscapeReservedWord(name);
}

// The flag makes this a switch, not a count: two calls in a row disable once, and a single
// EnableAllControls undoes them.
void DatabaseComp::DisableAllControls() {
    if (ControlsDisabled)
        return;
    for (auto& s : DataSources)
        s->dataSet->DisableControls();
    ControlsDisabled = true;
}

void DatabaseComp::EnableAllControls() {
    if (!ControlsDisabled)
        return;
    for (auto& s : DataSources)
        s->dataSet->EnableControls();
    ControlsDisabled = false;
}

// The caller owns this cursor and it is in neither Tables nor DataSources, so CloseDatabase does
// not close it. It works on the engine's connection and has to be released before that goes.
std::unique_ptr<Table> DatabaseComp::OpenOwnTable(const std::string& name,
                                                  const RowFilter& filter) {
    if (!engine_)
        throw DbError("no database is open");
    auto table = std::make_unique<Table>(*engine_, name);
    table->SetReadOnly(ReadOnly);
    table->SetFilter(filter);
    table->Open();
    return table;
}

} // namespace slidebank::db
