#!/bin/sh
# The GUI's class-table entries and the operations its classes name are
# members of their classes: every entry a class table of the media browser
# binds is a `Class::Op`, never a file-local function nor a free function of
# a namespace, and each operation below is defined in the libraries under
# its class. The entries are read from the compiled tables of the media
# browser's library (class_tables.py), whatever the source looks like.
# Arguments: the media browser's source folder, then the libraries (the
# media browser's, the menus', the data layer's).
set -eu
src=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The class tables of the media browser's library, against the classes the libraries' debug information names.
python3 "$src/class_tables.py" "$@" > "$tmp/tables" || {
  cat "$tmp/tables"
  exit 1
}

# The named operations, defined (text) in the libraries.
nm -C --defined-only "$@" 2> /dev/null | awk '$2 == "T" { $1 = ""; $2 = ""; print }' | sed 's/^ *//' | sort -u > "$tmp/defined"
[ -s "$tmp/defined" ] || { echo "no symbols read"; exit 1; }
missing=0
for op in \
  MultiMedia::MusicPlayer::ShowCommandIcon MultiMedia::MusicPlayer::LayoutViews MultiMedia::MusicPlayer::OnSeekTimer \
  MultiMedia::MusicPlayer::OnShuffleChanged MultiMedia::MusicPlayer::OnSelectionChanged \
  MultiMedia::MusicPlayer::OnUserActivity MultiMedia::MusicPlayer::HandleEvent MultiMedia::MusicPlayer::PostPlayAll \
  MultiMedia::TransportCommandIndicator::SetIcon MultiMedia::TransportCommandIndicator::SetAutoHide \
  MultiMedia::TransportCommandIndicator::OnTimeout \
  MultiMedia::MusicList::CreateRowData MultiMedia::MusicList::LayoutHeadings MultiMedia::MusicList::OnOrderChanged \
  MultiMedia::MusicPanel::OnPlayPressed MultiMedia::MusicPanel::OpenOrderDialog \
  MultiMedia::FolderList::OnFocusMoved MultiMedia::FolderList::GetItem \
  MultiMedia::PhotoPanel::OnSetActive MultiMedia::PhotoGrid::OnSetEnabled \
  MultiMedia::SettingsColumn::RestartOwnerTimeout MultiMedia::MusicSettings::OnPopupClosed \
  MultiMedia::SettingsCheckboxes::HandleEvent MultiMedia::SettingsButtons::HandleEvent \
  MultiMedia::PhotoSettings::HandleEvent MultiMedia::OptionButtonsForm1::HandleEvent \
  MultiMedia::OptionButtonsForm2::HandleEvent MultiMedia::SwitchDoneButtons::HandleEvent \
  MultiMedia::ModifyPhotoInBrowser::HandleEvent \
  MenuSystem::TunerMenu::UpdateFocusedItem MenuSystem::TunerMenu::OnChoiceSelected \
  MenuSystem::OpticalOutMenu::UpdateFocusedItem MenuSystem::OpticalOutMenu::OnChoiceSelected \
  MenuSystem::DigitalAudioMenu::UpdateFocusedItem MenuSystem::DigitalAudioMenu::OnChoiceSelected \
  MenuSystem::InputLabelsMenu::Init MenuSystem::InputLabelsMenu::ReInit MenuSystem::InputLabelsMenu::OnFocusChanged \
  Structures::TMW_MP3s::QueryTrackCount Structures::TMW_MP3s::QueryFolderCount Structures::TMW_MP3s::GetTotalCount \
  Structures::TMW_MP3s::GetEntry Structures::TMW_FolderPatrilineage::SetPath Structures::TMW_Photos::QueryPhotoCount \
  Structures::TMW_Photos::QueryFolderCount Structures::TMW_Photos::GetTotalCount Structures::TMW_Photos::GetEntry \
  Structures::TMW_Photos::IndexOf Structures::TMW_Photos::QueryLastEntry; do
  grep -q -F "$op(" "$tmp/defined" || { echo "not defined as a member: $op"; missing=1; }
done
[ "$missing" -eq 0 ] || exit 1
echo "$(cat "$tmp/tables"); the named operations defined under their classes"
