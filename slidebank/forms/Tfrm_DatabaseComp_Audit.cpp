// The audit trail of a database window (the memos of SYSTEM_AUDIT, the
// audit entry behind a DATA record's REASON) and the printing of tables.
#include "forms/Tfrm_DatabaseComp.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>

#include "core/db/table.h"
#include "core/session/identity.h"
#include "core/tabs/audit_layout.h"
#include "core/tabs/field_class.h"
#include "forms/TableGridModel.h"
#include "forms/TextGridPrinter.h"
#include "platform/msgbox.h"

#include <cstring>

using slidebank::db::FieldType;
using slidebank::db::Table;

namespace {

// PrintAuditTrail cuts this prefix off the caption to get the memo's name back, so the menu
// caption has to be built from the same constant.
constexpr const char* kPrintAuditTrail = "Print Audit Trail: ";

} // namespace

QList<QPlainTextEdit*> Tfrm_DatabaseComp::AuditMemosOf(const QWidget* panel) {
    return panel->findChildren<QPlainTextEdit*>(Qt::FindDirectChildrenOnly);
}

// Pairs each Memo field with the text box whose object name equals the field name and fills it
// with that column's values in row order. A table without a tab, or a tab without a panel, is
// skipped, as is a field that has no box.
void Tfrm_DatabaseComp::FillAuditMemos(Table& table) {
    const QWidget* tab = tabNamed(QString::fromStdString(table.TableName()));
    QWidget* panel = tab != nullptr ? panelOf(tab) : nullptr;
    if (panel == nullptr)
        return;
    const QList<QPlainTextEdit*> memos = AuditMemosOf(panel);
    const auto& fields = table.Fields();
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].type != FieldType::Memo)
            continue;
        QPlainTextEdit* memo = nullptr;
        for (QPlainTextEdit* candidate : memos)
            if (candidate->objectName() == QString::fromStdString(fields[f].name))
                memo = candidate;
        if (memo == nullptr)
            continue;
        QStringList lines;
        // The field index f also picks the value in the row. Empty values are left out: rows "a",
        // "" and "b" give the two lines a and b, so a line's position in the memo is not its
        // record number.
        table.ForEachRow([&](const std::vector<slidebank::Variant>& row) {
            const std::string text = slidebank::VariantToText(row[f]);
            if (!text.empty())
                lines.append(QString::fromStdString(text));
        });
        memo->setPlainText(lines.join('\n'));
    }
    if (!memos.isEmpty())
        LayoutAuditMemos(panel);
}

void Tfrm_DatabaseComp::LayoutAuditMemos(QWidget* panel) {
    if (panel == nullptr)
        return;
    const QList<QPlainTextEdit*> memos = AuditMemosOf(panel);
    const auto geometry =
        slidebank::layoutAuditMemos(int(memos.size()), panel->width(), panel->height());
    for (int i = 0; i < memos.size(); ++i) {
        const auto& place = geometry[std::size_t(i)];
        int top = place.top;
        int height = std::max(0, place.height);
        // The heading takes the top of the memo's share.
        if (auto* heading =
                panel->findChild<QLabel*>(memos[i]->objectName() + kAuditHeadingSuffix)) {
            // The heading gets its natural height but never more than the share. With top 10,
            // height 100 and a heading of 16, the memo starts at 26 and is 84 high; with a share
            // of only 12 the heading takes it all and the memo's height is 0.
            const int headingHeight = std::min(height, heading->sizeHint().height());
            heading->setGeometry(5, top, place.width, headingHeight);
            top += headingHeight;
            height -= headingHeight;
        }
        memos[i]->setGeometry(5, top, place.width, height);
    }
}

// Lays the memos out again whenever a watched panel changes size. The event is passed on, not
// consumed, and LayoutAuditMemos accepts the null that the cast gives for an object that is no
// widget.
bool Tfrm_DatabaseComp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize)
        LayoutAuditMemos(qobject_cast<QWidget*>(watched));
    return QWidget::eventFilter(watched, event);
}

void Tfrm_DatabaseComp::memoContextMenu(QPlainTextEdit* memo, const QPoint& at) {
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to live on the heap and delete itself on closing; the
    // action keeps its own copy of the caption.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString caption = kPrintAuditTrail + memo->objectName();
    menu->addAction(caption, this, [this, caption] { PrintAuditTrail(caption); });
    menu->popup(memo->mapToGlobal(at));
}

// Finds the memo by the name that follows the 19-character prefix of the caption, then prints the
// file path, a line with user and time, and the memo's text. An unknown name or a cancelled print
// dialog ends it without output.
void Tfrm_DatabaseComp::PrintAuditTrail(const QString& itemCaption) {
    const QString name = itemCaption.mid(int(std::strlen(kPrintAuditTrail)));
    QPlainTextEdit* memo = nullptr;
    for (QPlainTextEdit* candidate : AuditMemos())
        if (candidate->objectName() == name)
            memo = candidate;
    if (memo == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(itemCaption);
    printer.setPageOrientation(QPageLayout::Portrait);
    if (!RunPrintDialog(printer, this))
        return;

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("The printer could not start the print job.");
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    // Taken from the painter after the font is set, so text widths are in the printer's own units
    // and can be compared with the page width.
    const QFontMetrics metrics = painter.fontMetrics();
    const int h = painter.device()->height();
    const int w = painter.device()->width();
    const int usable = int(w * 0.9);
    const int lineHeight = metrics.boundingRect("Hello").height() + 10;
    // drawText places the baseline at the given y. Adding the ascent lets y mean the top of a line
    // in the rest of this method.
    auto textOut = [&](int x, int y, const QString& text) {
        painter.drawText(QPoint(x, y + metrics.ascent()), text);
    };
    int y = 10;

    // Breaks a path wider than nine tenths of the page into two lines, measured with the print
    // font; an empty part takes up no line.
    const auto [first, second] =
        slidebank::splitHeading(FilePath().toStdString(), usable, [&](const std::string& text) {
            return metrics.horizontalAdvance(QString::fromStdString(text));
        });
    for (const std::string& line : {first, second}) {
        if (line.empty())
            continue;
        const QString text = QString::fromStdString(line);
        textOut((w - metrics.horizontalAdvance(text)) / 2, y, text);
        y += lineHeight;
    }
    const QDateTime now = Now();
    const QLocale locale = QLocale::system();
    const QString footer = "Printed by: " + QString::fromStdString(slidebank::GetDomainUserName()) +
                           " on " + locale.toString(now.date(), QLocale::ShortFormat) + " at " +
                           locale.toString(now.time(), QLocale::ShortFormat);
    textOut((w - metrics.horizontalAdvance(footer)) / 2, y, footer);
    y += 2 * lineHeight;

    bool pageBreakDue = false;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        if (pageBreakDue) {
            printer.newPage();
            pageBreakDue = false;
        }
        textOut(10, y, block.text());
        const int printedAt = y;
        y += lineHeight;
        // The break is only noted here and made before the next line, so a text that ends at the
        // foot of a page is not followed by a blank one. On a page 1000 high with lines of 50, the
        // line at 900 still leaves room for one at 950; after that one, 950 + 100 exceeds 1000 and
        // the break is due.
        if (h < printedAt + 2 * lineHeight) {
            y = 10;
            pageBreakDue = true;
        }
    }
    painter.end();
}

// Treats the reason as a record number counted from 1: reason 3 goes to the first audit record and
// moves on by 2. Zero, a negative number or one beyond the record count gives an empty text. A
// successful lookup leaves the audit table on the record it found.
QString Tfrm_DatabaseComp::ReasonText(int reason) {
    Table* audit = Db.FindOpenTable("DATA_AUDIT");
    if (reason <= 0 || audit == nullptr || reason > audit->RecordCount())
        return {};
    audit->First();
    audit->MoveBy(reason - 1);
    // Compares the stored field name exactly to learn which of two spellings the table uses, and
    // applies the answer to both fields. The index is tested first so that a negative one never
    // becomes a subscript.
    const bool newer = audit->FieldIndex("Action") >= 0 &&
                       audit->Fields()[std::size_t(audit->FieldIndex("Action"))].name == "Action";
    const std::string action = audit->FieldText(newer ? "Action" : "ACTION");
    const std::string why = audit->FieldText(newer ? "Reason" : "REASON");
    return QString::fromStdString(action + " - " + why);
}

void Tfrm_DatabaseComp::ReasonCellClick(const QModelIndex& cell) {
    auto* model = qobject_cast<const TableGridModel*>(cell.model());
    // An invalid index has no model, so the cast gives null and a click outside the cells ends
    // here.
    if (model == nullptr || std::size_t(cell.column()) >= model->columns().size())
        return;
    const std::string field = model->columns()[std::size_t(cell.column())].field;
    if (slidebank::upperCase(field) != "REASON")
        return;
    Table* data = Db.FindOpenTable("DATA");
    if (data == nullptr)
        return;
    data->First();
    // The grid row is used as the record's offset from the first, so the grid has to list DATA in
    // record order. This moves the table's current record.
    data->MoveBy(cell.row());
    const slidebank::Variant& value = data->FieldValue(field);
    // The number may be held as an integer or as a double, whose fraction is cut off. Anything
    // else becomes 0, for which ReasonText returns an empty text, and no menu appears.
    const int reason = value.is<std::int64_t>() ? int(value.get<std::int64_t>())
                       : value.is<double>()     ? int(value.get<double>())
                                                : 0;
    const QString text = ReasonText(reason);
    if (text.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName("ReasonPopup");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(text, this, &Tfrm_DatabaseComp::ShowAuditTab);
    menu->popup(QCursor::pos());
}

void Tfrm_DatabaseComp::ShowAuditTab() {
    // The last tab is the fallback when no tab is named DATA_AUDIT. With no tabs at all the index
    // is -1 and nothing is selected.
    int index = Page_Database->count() - 1;
    for (int i = 0; i < Page_Database->count(); ++i)
        if (Page_Database->widget(i)->objectName() == "DATA_AUDIT") {
            index = i;
            break;
        }
    Page_Database->setCurrentIndex(index);
}

// Looks up the table, its grid and the grid's model before asking for a printer, then copies all
// rows into the grid printer and prints them in one go. Titles are the field names of the grid's
// columns, and each record carries its field names beside the values, so the two can be matched by
// name.
void Tfrm_DatabaseComp::PrintTable(const QString& tableName) {
    int index = -1;
    Table* table = Db.FindTableIndex(tableName.toStdString(), index);
    QTableView* grid = GridOf(tableName);
    if (table == nullptr || grid == nullptr)
        return;
    auto* model = grid->findChild<TableGridModel*>();
    if (model == nullptr)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(tableName);
    if (!RunPrintDialog(printer, this))
        return;

    const QString user = QString::fromStdString(slidebank::GetDomainUserName());
    // SETUP is the one table printed under a different name; DATA, for example, becomes "DATA
    // Table". The print job itself keeps the table's own name.
    const QString title =
        tableName == "SETUP" ? QString("SESSION_RECORD Table") : tableName + " Table";
    const QDateTime time = Now();
    TextGridPrinter gridPrinter;
    std::vector<std::string> titles;
    for (const auto& column : model->columns())
        titles.push_back(column.field);
    gridPrinter.SetColumnTitles(titles);

    // This call and the one after the loop belong together: a return added between them would
    // leave the table's display detached.
    SetTableDisplay(tableName, false);
    const auto& fields = table->Fields();
    table->ForEachRow([&](const std::vector<slidebank::Variant>& row) {
        std::vector<slidebank::NamedValue> record;
        record.reserve(fields.size());
        // Stops at the shorter of the two, so a row with fewer values than the table has fields
        // gives a shorter record instead of a read past its end.
        for (std::size_t f = 0; f < fields.size() && f < row.size(); ++f)
            record.emplace_back(fields[f].name, row[f]);
        gridPrinter.AddRecord(record);
    });
    SetTableDisplay(tableName, true);
    gridPrinter.Print(printer, title, user, time);
    platform::ShowMessageBox("All pages have been sent to the printer.", "Print Table",
                             MB_OK | MB_ICONINFORMATION);
}
