// Climbs to the application library: the page edits the application's sound
// player (AudioPlayer), which the engine plays too and which has no home below
// the panels yet.
#include "TradeUI/DlgSetting/DlgTradeConfigureAudio.h"

#include <string_view>

#include "Halvane/AudioPlayer.h"
#include "Include/VXLog.h"
#include "VXCtrl/Dialogs/DlgConfirm.h"
#include "VXCtrl/Dialogs/VXFileDialog.h"
#include "VXCtrl/Theme/VXUITheme.h"
#include "VXCtrl/VXWnd.h"

namespace {

// 96-DPI units of a row.
constexpr int kRowH = 26, kRowStep = 34, kLabelW = 88, kGapW = 8, kBrowseW = 38;

// "All" and "WAV", the second chosen.
constexpr wchar_t kFilter[] = L"All\0*.*\0WAV\0*.WAV\0";
// The length comes from the array, since a view built from the pointer alone would stop at the
// first nul and hold just "All". It is 19 characters, the two nuls that end the list included.
constexpr std::wstring_view kFilterView(kFilter, sizeof(kFilter) / sizeof(wchar_t));

// Goes by the text alone and never looks at the disk: "/a.wav", "\\host\a.wav" and "C:a.wav" have
// a root, "a.wav" and "sub/a.wav" have none.
bool hasRoot(const std::wstring& path) {
    return !path.empty() && (path[0] == L'/' || path[0] == L'\\' || (path.size() >= 2 && path[1] == L':'));
}

// An empty name is allowed and leaves the folder with a closing separator ("Res" and "" give
// "Res/"), which is how browse asks for a folder without proposing a file.
std::wstring joinFolder(const std::wstring& folder, const std::wstring& name) {
    if (folder.empty()) return name;
    const wchar_t last = folder.back();
    return folder + (last == L'/' || last == L'\\' ? L"" : L"/") + name;
}

}  // namespace

// ---------------------------------------------------------------------------
// A row

AudioSetting::AudioSetting(DlgTradeConfigureAudio& page, int32_t slot, const wchar_t* label)
    : m_page(page), m_slot(slot), m_labelText(label), m_label(label, &page), m_check(&page, this), m_edit(&page, this),
      m_browse(&page, this), m_play(&page, this) {
    if (VXUITheme* theme = getCurrentTheme()) {
        m_edit.setStyle(&theme->dialogPanel);
        m_browse.setButtonStyle(&theme->whiteButton);
    }
    m_play.setImage(VXBitmap::create(L"PlayAudio.png"));
}

// An empty file wins over the flag: with "" and true the box is ticked for a moment, then
// syncCheck unticks and disables it.
void AudioSetting::showChoice(const std::wstring& file, bool enabled) {
    // Enabled first, so the flag shown is the one given, not a re-ticked one.
    m_check.enable();
    m_check.setChecked(enabled);
    m_edit.setText(file);
    syncCheck();
}

// The disabled state is the memory that the edit was empty. A box the user unticked therefore
// stays unticked while a name is being changed, but clearing the edit and typing one character
// ticks it again.
void AudioSetting::syncCheck() {
    if (m_edit.getText().empty()) {
        if (m_check.isChecked()) m_check.setChecked(false);
        if (!m_check.isDisabled()) m_check.disable();
    } else if (m_check.isDisabled()) {
        if (!m_check.isChecked()) m_check.setChecked(true);
        m_check.enable();
    }
}

void AudioSetting::save() { m_page.player().setSlot(m_slot, m_edit.getText(), m_check.isChecked()); }

// The dialog starts at the row's present file where it can. A cancelled choice, or one the player
// cannot find, returns before the edit is touched, so the row keeps its file and flag.
void AudioSetting::browse() {
    AudioPlayer& player = m_page.player();
    const std::wstring text = m_edit.getText();
    std::wstring start;
    if (text.empty()) {
        start = joinFolder(player.getResFolder(), L"");
    } else if (hasRoot(text)) {
        start = text;
    } else {
        // A name without a root is looked up by the player first; when that finds nothing, the
        // name is still proposed under the sound folder.
        start = player.getSoundPath(text);
        if (start.empty()) start = joinFolder(player.getResFolder(), text);
    }
    // A path the dialog's name buffer cannot hold would be proposed cut, as
    // some other file: the dialog starts in Res instead.
    if (start.size() > vxfiledlg::kMaxPath) start = joinFolder(player.getResFolder(), L"");
    const std::wstring picked = showOpenFileDialog(m_page.getWnd(), L"", start, kFilterView, 2);
    if (picked.empty()) return;  // cancelled
    // The player's own lookup decides whether the file counts as found, the same one play uses.
    if (player.getSoundPath(picked).empty()) {
        showErrorEx(&m_page, kNotFound);
        return;
    }
    m_edit.setText(picked);
    // A file picked for an empty row also switches its sound on; a row that already had a file
    // keeps its flag.
    syncCheck();
}

void AudioSetting::play() {
    // The edit as it is now; the slot's stored file plays nothing here.
    AudioPlayer& player = m_page.player();
    player.playFile(player.getSoundPath(m_edit.getText()));
}

// Label and box are placed from the left, play and browse from the right, and the edit takes what
// remains. At scale 1, with a row from 0 to 600 and 26 high, the label ends at 88, the box starts
// at 96, play takes 574 to 600, browse 528 to 566, and the edit ends at 520.
void AudioSetting::layout(const RECT& row, float sx) {
    auto X = [sx](int v) { return static_cast<int>(v * sx); };
    const int h = row.bottom - row.top;
    int x = row.left;
    m_label.setRect(RECT{x, row.top, x + X(kLabelW), row.bottom});
    x += X(kLabelW) + X(kGapW);
    const int checkW = m_check.getSize(0, h).cx;
    m_check.setRect(RECT{x, row.top, x + checkW, row.bottom});
    x += checkW + X(kGapW);
    // Play is a square with the row's height as its side, so its width follows the vertical scale.
    const int playLeft = row.right - h;
    m_play.setRect(RECT{playLeft, row.top, row.right, row.bottom});
    const int browseLeft = playLeft - X(kGapW) - X(kBrowseW);
    m_browse.setRect(RECT{browseLeft, row.top, browseLeft + X(kBrowseW), row.bottom});
    // In a row too narrow for everything the edit shrinks to zero width; without the max its right
    // side would fall left of its left side.
    m_edit.setRect(RECT{x, row.top, std::max(x, browseLeft - X(kGapW)), row.bottom});
}

// The check box reports here too, but its click needs no action: its state is read when the row is
// saved.
void AudioSetting::onButtonClicked(VXButtonView* button) {
    if (button == &m_browse) browse();
    else if (button == &m_play) play();
}

void AudioSetting::onEditChanged(VXEdit*) { syncCheck(); }

// ---------------------------------------------------------------------------
// The page

DlgTradeConfigureAudio::DlgTradeConfigureAudio(Configs& configs, AudioPlayer& player)
    : DlgTradeConfigureBase(configs), m_player(player) {
    if (VXUITheme* theme = getCurrentTheme()) setStyle(&theme->dialogPanel);
    // The row index is the player's slot number, so the order of kLabels has to match the order of
    // the slots.
    for (int32_t i = 0; i < kRows; ++i) m_rows[static_cast<size_t>(i)] = std::make_unique<AudioSetting>(*this, i, kLabels[i]);
}

DlgTradeConfigureAudio::~DlgTradeConfigureAudio() = default;

void DlgTradeConfigureAudio::load() {
    for (auto& row : m_rows) {
        const AudioPlayer::SoundSlot slot = m_player.getSlot(row->slot());
        row->showChoice(slot.file, slot.enabled != 0);
    }
}

// The defaults come from the player's slots, next to the current values, and reach the controls
// only; the player changes when save runs.
void DlgTradeConfigureAudio::restore() {
    for (auto& row : m_rows) {
        const AudioPlayer::SoundSlot slot = m_player.getSlot(row->slot());
        row->showChoice(slot.defFile, slot.defEnabled != 0);
    }
}

void DlgTradeConfigureAudio::save() {
    for (auto& row : m_rows) row->save();
}

void DlgTradeConfigureAudio::onSize() {
    const RECT r = getRect();
    const float sx = getWnd() ? getWnd()->getScaleX() : 1.0f;
    for (int32_t i = 0; i < kRows; ++i) {
        // The step is scaled once and then multiplied, so rounding is the same for each row and
        // the spacing stays even. At scale 1, row 3 starts 8 + 34 * 3 = 110 below the page's top.
        const int top = r.top + Y(kMargin) + Y(kRowStep) * i;
        m_rows[static_cast<size_t>(i)]->layout(RECT{r.left + X(kMargin), top, r.right - X(kMargin), top + Y(kRowH)}, sx);
    }
}
