#pragma once

#include <QWidget>
#include <cstdint>

class CAlarmSound;
class CDlgConfigMain;
class CLivePreview;
class CScheduleTable;
class CSpecialDayStore;

// What every page offers the main dialog. A page is created the first time its
// task is chosen and lives until the dialog ends; it overrides only the steps
// it takes part in.
class CSetupPage : public QWidget
{
    Q_OBJECT
public:
    // Page background of every setup page, of the panels inside them and of
    // the dialogs they open.
    static constexpr QRgb kBackground = 0xF3F3F3;
    // Paints widget, and the buttons it inherits its palette to, on kBackground.
    static void PaintBackground(QWidget* widget);
    // Black text on that background, and a grey that reads on it where
    // disabled (not the dark frame's white).
    static void PaintText(QWidget* widget);

    explicit CSetupPage(CDlgConfigMain* owner, QWidget* parent = nullptr);
    ~CSetupPage() override;

    // Builds the page's controls and captions them (langkeys.h); called once by
    // the main dialog right after construction.
    void Create();

    // Writes the page's edits into the staged settings. withFiles: an apply in
    // local mode, which also copies newly chosen sound files into place.
    virtual void StoreSettings(bool withFiles);
    // Whether what the page would store may be applied. A refusal names the
    // field and what is wrong with it in field ("Web port: 70000 is not a
    // port from 1 to 65535").
    virtual bool ValidateForApply(QString* field) const;
    // A sound file was chosen that only an apply would copy into place.
    virtual bool HasNewSoundFile() const;
    // Pages that own files (schedule, special days): edits not yet saved, and
    // saving them. A save that fails keeps its edits pending and says why,
    // naming the file.
    virtual int CountPendingChanges() const;
    virtual bool SavePendingFiles(QString* why);

    // What a page stages outside the settings and user databases, for the
    // review of pending changes and the import of a configuration; null from
    // pages that stage none of it.
    virtual CScheduleTable* StagedSchedule();
    virtual CSpecialDayStore* StagedSpecialDays();
    virtual CAlarmSound* StagedSound();
    // The store changed under the page (changes dropped from the review, or
    // staged by an import): show what it holds now.
    virtual void ReloadSettings();

    // The live picture of pages that show one.
    virtual CLivePreview* Preview() const;
    // Motion measurement on a raw 4:2:2 frame of the preview's camera.
    virtual bool TakesMotionFrames() const;
    virtual void AnalyseFrame(const uint8_t* yuv422, int width, int height, int param);
    // The page is about to be hidden for another one.
    virtual void LeavePage();

protected:
    virtual void OnInitDialog();
    CDlgConfigMain* Owner() const { return m_pOwner; }

private:
    CDlgConfigMain* m_pOwner;
};
