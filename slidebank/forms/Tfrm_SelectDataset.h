// The dataset choice dialog: a list of dataset names to tick, optionally
// reordered, with a minimum number that must be ticked.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

class Tfrm_SelectDataset : public QDialog {
    Q_OBJECT
public:
    // Shows a message (text, caption, message-box flags) and returns the
    // button pressed.
    using MessageFunction =
        std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

    explicit Tfrm_SelectDataset(QWidget* parent = nullptr);

    // Empties the list.
    void Clear();
    // Adds the name with its object (a database window, or none) unless a
    // name equal without regard to case is listed already.
    void AddDataset(const std::string& name, QObject* object = nullptr);
    // Prepares the dialog before it is shown modally.
    void Setup(int minimum, bool showOrderButtons, const std::string& firstLabel,
               const std::string& title);
    // Appends the ticked names with their objects, in list order.
    void GetSelected(std::vector<std::pair<std::string, QObject*>>& selected) const;

    // Where the "too few ticked" message goes (a plain message box unless
    // the program sets its own).
    void setMessageFunction(MessageFunction f) { showMessage_ = std::move(f); }

    int MinimumSelected = 0;
    std::string TitleText;
    int MaxItemWidth = 0;

    QListWidget* clb_dataset;
    QWidget* Panel3;
    QPushButton* cmd_up;
    QPushButton* cmd_down;
    QWidget* pnl_title;
    QLabel* lbl_firstlabel;
    QLabel* lbl_title;
    QPushButton* cmd_Select;
    QPushButton* cmd_Deselect;
    QPushButton* cmd_okay;
    QPushButton* cmd_cancel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void moveCurrent(int step);
    void setAllTicks(bool ticked);
    void updateOrderButtons();
    void placeTitle();
    void okayClick();

    MessageFunction showMessage_;
};
