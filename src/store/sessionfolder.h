#pragma once

#include <QString>
#include <QTemporaryDir>

// A folder of one remote setup run's own for its copies of the recorder's
// files, laid out as a base folder (config/, Specialday/, LOG/): below the
// user's cache location (the temporary location when there is none),
// readable by its owner only, and removed with everything in it when the run
// ends. It is never the base folder, so nothing a run does to its copies can
// reach a recorder's own files, not even a recorder on the same PC.
class CSessionFolder
{
public:
    CSessionFolder();

    // Ends with '/'; empty when the folder could not be made.
    QString Path() const;

private:
    QTemporaryDir m_Dir;
};
