// The Options dialog: every change is stored in the settings at once (the main window adapts its grid
// after OK); Cancel or the close box brings back the settings as they were through the settings'
// backup. A sample grid cell shows the thumbnail layout as it is edited.
#pragma once

#include "settings/SettingsTable.h"

#include <QDialog>
#include <QImage>
#include <QSpinBox>
#include <QValidator>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class TDecodedJpeg;

// A spin box for an integer setting, whose setter clamps: any number may be typed (the setter decides
// what is stored); the arrows stay within the setting's range.
class TSettingSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit TSettingSpinBox(TSettingId setting, QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    // A cleared box or a lone sign is no error: it counts as 0, like any text that is not a number.
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;

private:
    int fLow;
    int fHigh;
};

// The sample cell, sized exactly to one grid cell and painted from the settings in the grid's colours.
class TSampleCell : public QWidget {
    Q_OBJECT
public:
    explicit TSampleCell(QWidget* parent = nullptr);
    ~TSampleCell() override;
    bool ShowBorders = false;
    // The picture of the sample: the file read once, scaled again when the size or method changes.
    // The file is missing or unreadable: the picture box stays empty.
    void SetSampleFile(const QString& fileName);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& SampleThumbnail();

    std::shared_ptr<const TDecodedJpeg> fSample;
    QImage fThumbnail;
    int fThumbWidth = 0;
    int fThumbHeight = 0;
    int fThumbMethod = 0;
};

class TfmThumbnailOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfmThumbnailOptions(QWidget* parent = nullptr);
    ~TfmThumbnailOptions() override;

    // Set on OK when the thumbnail size differs from the one at opening.
    bool IsThumbsSizeChanged() const { return fIsThumsSizeChanged; }
    void done(int result) override;

    // The folder picker of "Select Folder" (title, starting folder); an empty result is a cancel.
    // Replaceable so that the choice can be driven without a modal dialog.
    std::function<QString(const QString&, const QString&)> BrowseForFolder;

    QTabWidget* PageControl = nullptr;
    QWidget* tsThumbnailOptions = nullptr;
    QWidget* tsProgramOptions = nullptr;
    QWidget* tsCache = nullptr;
    QComboBox* cbThumbSize = nullptr;
    QComboBox* cbColumnCount = nullptr;
    TSettingSpinBox* seTEXT_COL_WIDTH = nullptr;
    TSettingSpinBox* seGap = nullptr;
    QPushButton* btColor = nullptr;
    QPushButton* Font = nullptr;
    QCheckBox* cbShowThumbnailNumber = nullptr;
    QCheckBox* cbShowDateTaken = nullptr;
    QCheckBox* cbRotateImage = nullptr;
    QCheckBox* cbShowBorders = nullptr;
    TSampleCell* DrawGrid = nullptr;
    QRadioButton* rbAlways = nullptr;
    QRadioButton* rbNever = nullptr;
    QRadioButton* rbMany = nullptr;
    QRadioButton* rbPreserve = nullptr;
    QRadioButton* rbDontPreserve = nullptr;
    QCheckBox* cbWriteXmp = nullptr;
    QCheckBox* cbWriteParentKeywords = nullptr;
    QCheckBox* cbWriteSynonyms = nullptr;
    QCheckBox* cbContextMenu = nullptr;
    TSettingSpinBox* seRecent = nullptr;
    QRadioButton* rbSystemCache = nullptr;
    QRadioButton* rbCustomFolder = nullptr;
    QLineEdit* edCustomFolder = nullptr;
    QPushButton* btSelectFolder = nullptr;
    QLabel* lbCacheFolderSize = nullptr;
    QPushButton* btOpenCacheFolder = nullptr;
    QPushButton* btClearCache = nullptr;
    QRadioButton* rbResize1 = nullptr;
    QRadioButton* rbResize2 = nullptr;
    QRadioButton* rbResize3 = nullptr;
    QPushButton* btDefaultSettings = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void ConnectControls();
    void LoadControls();
    void UpdateSample();
    void UpdateCacheFolderSize();
    void btColorClick();
    void FontClick();
    void btSelectFolderClick();
    void btOpenCacheFolderClick();
    // Removes every thumbnail and keyword cache; they are made again as folders are opened.
    void btClearCacheClick();
    void btDefaultSettingsClick();
    void cbContextMenuClick(bool checked);
    void CacheChoiceClick();

    QScrollArea* fSampleArea = nullptr;
    int StartBMP_WIDTH = 0;
    int StartBMP_HEIGHT = 0;
    bool fIsThumsSizeChanged = false;
    bool fClosed = false;
    bool fLoading = false;
};

// Shows the Options dialog modally. True when it was closed with OK; ThumbSizeChanged then tells
// whether the thumbnail size changed, and the main window reopens its folder (size changed) or lays
// its grid out again (otherwise).
bool ExecuteOptions(bool& ThumbSizeChanged, QWidget* parent = nullptr);

// "Sample.jpg", the photograph that comes with the program (beside it, or installed in share/zephlo/).
QString SampleJpgPath();
