#pragma once

#include "controls/gridview.h"

// The user page's list: one row per account with its group, id and memo;
// the group and id of administrators in red, of other users in blue.
class CGridUserlist : public CGridView
{
    Q_OBJECT

public:
    // Columns of a user row; grid column = column + 1 (after the row heading).
    enum Column { ColGroup = 0, ColId = 1, ColMemo = 2, ColCount = 3 };

    explicit CGridUserlist(QWidget* parent = nullptr);
    ~CGridUserlist() override;

    int UserCount() const;
    // Empty outside the list.
    QString Text(int user, int column) const;
    // Sets the number of users and gives each row its heading and fonts.
    void SetUserCount(int users);
    // One user's row, coloured by its group.
    void SetUser(int user, const QString& group, const QString& id, const QString& memo);
    // The current user; -1 when there is none.
    int CurrentUser() const;

    // Text colours of the group and id cells (0x00BBGGRR 0x0000FF and 0xFF0000).
    static QColor AdministratorColour();
    static QColor UserColour();

protected:
    void OnSetup() override;
};
