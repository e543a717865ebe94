// The photo view of the browser (grid, panel, edit dialog, information
// floater, pop-ups and settings) in the root on the kit's board and the
// manual clock, against a middleware photo model of this file: the photos
// and sub-folders of the scanned folder, the thumbnail grid's geometry and
// the cells rendered, slide-show membership. The photo records of photos
// with a file come from the imaging engine's own header probe on JPEG files
// made with exiftool from testdata/jpeg, whose values exiftool reads back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "multimedia_skin.h"
#include "photo_skin.h"
#include "photo_texts.h"
#include "scan_status_texts.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/multimedia/list_full_message.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/photo_edit.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/multimedia/photo_popups.h"
#include "tvapp/gui/multimedia/photo_settings.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_reader.h"

using mediatest::ascii;
using mediatest::g_medium;
using MultiMedia::MediaBrowser;
using MultiMedia::MediaSettingsClass;
using MultiMedia::ModifyPhotoInFullScreen;
using MultiMedia::OptionButtonsForm2;
using MultiMedia::PhotoInfo;

namespace {

// The defaults describe a decoded landscape photo that belongs to slide shows: 640 x 480 scaled to
// the 136-pixel cell gives 136 x 102. A test changes just the fields it is about; both decoded
// sizes at 0 stand for a photo without a thumbnail yet. With `file` set, TMW_GetPhotoInfo takes
// only `size` and the decoded sizes from here, so `path`, `date`, `orientation` and `left_out` no
// longer reach the record.
struct Photo {
  std::string path;  // on the medium
  uint16_t width = 640, height = 480;
  uint16_t decoded_width = 136, decoded_height = 102;
  uint8_t orientation = 1;
  struct tm date = {};
  uint32_t size = 204800;
  int32_t left_out = 0;
  std::string file;  // a JPEG beneath the board root: the record and details are the probe's
};

// The middleware's photo side as the grid sees it.
struct Photos {
  // The index of a photo is its id and also its place in the natural order, so inserting in the
  // middle renumbers those behind it.
  std::vector<Photo> photos;
  // The index is the directory id the middleware calls use; the grid shows folder 0 as cell id
  // 0x8000 and folder 1 as 0x8001, which keeps them apart from photo ids.
  std::vector<std::string> folders;
  // The 14 values in the parameter order of TMW_SetThumbnailGrid, which the tests read by index: 0
  // and 1 rows and columns, 2 to 5 the first four insets, 6 to 9 the second four, 10 and 11 the
  // cell size, 12 and 13 the gaps.
  std::array<uint32_t, 14> grid{};
  std::vector<std::array<uint32_t, 2>> grids;  // rows and columns of every TMW_SetThumbnailGrid
  // The id last rendered into a (row, column), where -1 is a cell that was cleared. A new grid
  // empties the map, so an id from an earlier layout cannot satisfy a check.
  std::map<std::pair<uint32_t, uint32_t>, int32_t> cells;
  std::vector<std::string> calls;
  // Any value but 0 makes TMW_SetSlideShowMembership return it without storing the change; the
  // call is logged all the same.
  int32_t membership_result = 0;
  int32_t query_fails = -1;   // the photo whose membership query fails
  int32_t render_fails = -1;  // the photo whose thumbnail render fails
  // The full-screen side: the random order (shuffled by reversing it), the decode progress
  // TMW_QueryDecodeProgress answers (-1 none running), each photo's zoom and pan, the pan directions.
  std::vector<int32_t> random_order;
  int32_t shuffles = 0;
  uint32_t percent = 0xFFFFFFFFu;
  // Keyed by photo id. A photo without an entry reads as level 0 with no offset, because the map
  // creates zeros on the first lookup.
  std::map<int32_t, std::array<int32_t, 3>> zoom;  // level, x, y
  uint8_t directions = 0;
  int32_t zoom_query_fails = -1;
  // Counts entries equal to the whole text, so "render 0 0 1" does not count "render 0 0 12".
  // Viewer::count_prefix is the one for the beginnings of entries.
  size_t count(const std::string& call) const {
    size_t n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
};
Photos g_photos;
// Records carry a bare pointer into this one string, so a record's path holds only until the next
// photo query rewrites it. Two records kept side by side would both lead to the later path.
std::string g_path;  // the path the last probed record points to

int32_t photo_count() { return static_cast<int32_t>(g_photos.photos.size()); }
// Turns away -1, the empty cell, as well as folder ids from 0x8000 up, as long as the model holds
// fewer photos than that.
bool valid(int32_t id) { return id >= 0 && id < photo_count(); }

}  // namespace

namespace {

// The neighbour of `id` (-1: before the first) in the natural or the random order, past left-out
// photos when `skip`, round the end when `wrap`; -1 at the end.
int32_t neighbour(int32_t id, int step, uint32_t skip, uint32_t random, uint32_t wrap) {
  std::vector<int32_t> order = g_photos.random_order;
  // The natural order serves when no random one is asked for, and also when the list was not
  // shuffled since the number of photos changed; a stale order could hold ids beyond the list.
  if (!random || order.size() != g_photos.photos.size()) {
    order.clear();
    for (int32_t i = 0; i < photo_count(); ++i) order.push_back(i);
  }
  const int32_t n = static_cast<int32_t>(order.size());
  int32_t at = -1;
  for (int32_t i = 0; i < n; ++i) at = order[static_cast<size_t>(i)] == id ? i : at;
  // An id outside the order starts beyond the end the walk comes from: forwards from -1, so the
  // first step lands on index 0, and backwards from n, so it lands on n - 1. That is how -1 asks
  // for the first or the last photo.
  if (at < 0) at = step > 0 ? -1 : n;
  // The bound ends the walk when `wrap` is set and `skip` rejects all photos, where it would
  // otherwise circle forever. 2n + 1 tries cover a full round, including the try that each jump
  // round the end uses up, so a photo that is the only one left in the show is found again as its
  // own neighbour.
  for (int32_t tries = 0; tries < 2 * n + 1; ++tries) {
    at += step;
    if (at < 0 || at >= n) {
      if (!wrap) return -1;
      // Set one place beyond the opposite end, because the next round adds the step first. With
      // five photos, stepping forwards from index 4 gives 5, then -1 here, then 0.
      at = at < 0 ? n : -1;
      continue;
    }
    const int32_t candidate = order[static_cast<size_t>(at)];
    if (!skip || g_photos.photos[static_cast<size_t>(candidate)].left_out == 0) return candidate;
  }
  return -1;
}

}  // namespace

// `filter` arrives as the request to pass over left-out photos and `mode` as the choice of the
// random order. At the end of the list `*next` is -1 and the result is TMW_MEDIA_LIST_END, so a
// caller can go by either.
VYR_STANDIN(int32_t, TMW_GetNextPhoto,
            (int32_t id, int32_t* next, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  (void)flags;
  *next = neighbour(id, 1, filter, mode, wrap);
  return *next < 0 ? TMW_MEDIA_LIST_END : 0;
}
VYR_STANDIN(int32_t, TMW_GetPrevPhoto,
            (int32_t id, int32_t* prev, uint32_t flags, uint32_t filter, uint32_t mode, uint32_t wrap)) {
  (void)flags;
  *prev = neighbour(id, -1, filter, mode, wrap);
  return *prev < 0 ? TMW_MEDIA_LIST_END : 0;
}
// Reversing stands in for chance so that the tests can name the order: five photos give 4, 3, 2,
// 1, 0 after the first shuffle and 0, 1, 2, 3, 4 after the second. The natural order is built
// first if the number of photos differs from the order's length.
VYR_STANDIN(int32_t, TMW_ShufflePhotos, ()) {
  ++g_photos.shuffles;
  if (g_photos.random_order.size() != g_photos.photos.size()) {
    g_photos.random_order.clear();
    for (int32_t i = 0; i < photo_count(); ++i) g_photos.random_order.push_back(i);
  }
  std::reverse(g_photos.random_order.begin(), g_photos.random_order.end());
  g_photos.calls.push_back("shuffle");
  return 0;
}
// Only records the request: nothing is reported as rendered until the test sends the event itself
// with Viewer::rendered, which lets it hold a photo in decoding for as long as it likes.
// Viewer::renders reads the ids back out of this text.
VYR_STANDIN(int32_t, TMW_RenderPhoto, (int32_t window, int32_t id)) {
  g_photos.calls.push_back("photo " + std::to_string(window) + " " + std::to_string(id));
  return valid(id) ? 0 : 18;
}
// The text starts with "photo in window", not "photo 0 ", so Viewer::renders does not take a
// turned photo for a newly shown one.
VYR_STANDIN(int32_t, TMW_RenderPhotoInWindow, (int32_t window, int32_t id, uint32_t parameter)) {
  g_photos.calls.push_back("photo in window " + std::to_string(window) + " " + std::to_string(id) + " " +
                           std::to_string(parameter));
  return 0;
}
VYR_STANDIN(int32_t, TMW_StopRenderPhoto, (uint32_t unused)) {
  (void)unused;
  g_photos.calls.push_back("stop");
  return 0;
}
// One value answers for all photos. The default 0xFFFFFFFF is -1 read as unsigned; a test sets 40
// to keep the decode poll going and 100 to let it end.
VYR_STANDIN(int32_t, TMW_QueryDecodeProgress, (int32_t id, uint32_t* percent)) {
  (void)id;
  *percent = g_photos.percent;
  return 0;
}
// The query is logged before it can fail, and on failure the three outputs stay as the caller left
// them.
VYR_STANDIN(int32_t, TMW_GetZoomPanSettings, (int32_t id, uint8_t* zoom, int16_t* pan_x, int16_t* pan_y)) {
  g_photos.calls.push_back("zoom query " + std::to_string(id));
  if (!valid(id) || id == g_photos.zoom_query_fails) return 18;
  const std::array<int32_t, 3> z = g_photos.zoom[id];
  *zoom = static_cast<uint8_t>(z[0]);
  *pan_x = static_cast<int16_t>(z[1]);
  *pan_y = static_cast<int16_t>(z[2]);
  return 0;
}
VYR_STANDIN(int32_t, TMW_ZoomPhoto, (int32_t window, int32_t id, uint32_t zoom, int32_t pan_x, int32_t pan_y)) {
  g_photos.calls.push_back("zoom " + std::to_string(window) + " " + std::to_string(id) + " " + std::to_string(zoom) +
                           " " + std::to_string(pan_x) + " " + std::to_string(pan_y));
  // Kept so that the next TMW_GetZoomPanSettings returns it. The pan form's steps build on each
  // other through this: 3 is read and 4 written, then 4 is read for the following step.
  g_photos.zoom[id] = {static_cast<int32_t>(zoom), pan_x, pan_y};
  return 0;
}
VYR_STANDIN(int32_t, TMW_PanPhoto, (int32_t window, int32_t id, uint32_t direction)) {
  g_photos.calls.push_back("pan " + std::to_string(window) + " " + std::to_string(id) + " " +
                           std::to_string(direction));
  return 0;
}
VYR_STANDIN(int32_t, TMW_QueryPanDirections, (int32_t id, uint8_t* directions)) {
  g_photos.calls.push_back("directions " + std::to_string(id));
  *directions = g_photos.directions;
  return 0;
}
// Lists other than the photos' report no folders and still succeed, so code that asks about
// another medium type sees an empty folder list rather than an error.
VYR_STANDIN(int32_t, TMW_GetNumDirectories, (uint32_t list, int32_t* count)) {
  *count = list == kMediaPhotos ? static_cast<int32_t>(g_photos.folders.size()) : 0;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetNextDirectory,
            (uint32_t list, int32_t id, int32_t* next, uint32_t filter1, uint32_t filter2)) {
  (void)filter1, (void)filter2;
  *next = id < 0 ? 0 : id + 1;
  if (list != kMediaPhotos || *next >= static_cast<int32_t>(g_photos.folders.size())) {
    *next = -1;
    return TMW_MEDIA_LIST_END;
  }
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetPrevDirectory,
            (uint32_t list, int32_t id, int32_t* prev, uint32_t filter1, uint32_t filter2)) {
  (void)filter1, (void)filter2;
  *prev = id < 0 ? static_cast<int32_t>(g_photos.folders.size()) - 1 : id - 1;
  if (list != kMediaPhotos || *prev < 0) {
    *prev = -1;
    return TMW_MEDIA_LIST_END;
  }
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetDirectoryInfo, (uint32_t list, int32_t id, char** name)) {
  // The caller receives a writable pointer, so it gets a copy and cannot alter the model. The copy
  // is static to outlive the call and is overwritten by the next one; a caller that needs two
  // names must copy the first.
  static std::string held;
  if (list != kMediaPhotos || id < 0 || id >= static_cast<int32_t>(g_photos.folders.size())) return 1;
  held = g_photos.folders[static_cast<size_t>(id)];
  *name = held.data();
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetThumbnailGrid,
            (uint32_t rows, uint32_t columns, uint32_t first_left, uint32_t first_top, uint32_t first_right,
             uint32_t first_bottom, uint32_t second_left, uint32_t second_top, uint32_t second_right,
             uint32_t second_bottom, uint32_t width, uint32_t height, uint32_t gap_x, uint32_t gap_y)) {
  g_photos.grid = {rows,       columns,      first_left,    first_top, first_right, first_bottom, second_left,
                   second_top, second_right, second_bottom, width,     height,      gap_x,        gap_y};
  // The history shows steps that `grid` alone would hide, such as a 0 x 0 grid set just before a 1
  // x 1 one, where only the second remains in `grid`.
  g_photos.grids.push_back({rows, columns});
  g_photos.cells.clear();
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetThumbnailGrid,
            (uint32_t* rows, uint32_t* columns, uint32_t* first_left, uint32_t* first_top, uint32_t* first_right,
             uint32_t* first_bottom, uint32_t* second_left, uint32_t* second_top, uint32_t* second_right,
             uint32_t* second_bottom, uint32_t* width, uint32_t* height, uint32_t* gap_x, uint32_t* gap_y)) {
  // The pointers must stand in the same order as the values TMW_SetThumbnailGrid stores, since the
  // copy goes by index alone.
  uint32_t* out[14] = {rows,       columns,      first_left,    first_top, first_right, first_bottom, second_left,
                       second_top, second_right, second_bottom, width,     height,      gap_x,        gap_y};
  for (size_t i = 0; i < 14; ++i) *out[i] = g_photos.grid[i];
  return 0;
}
VYR_STANDIN(int32_t, TMW_RenderThumbnail, (uint32_t row, uint32_t column, int32_t id)) {
  g_photos.calls.push_back("render " + std::to_string(row) + " " + std::to_string(column) + " " + std::to_string(id));
  // Recorded even when the render is made to fail below, so a test can tell a failed request from
  // one that was not made. An id of -1 clears the cell.
  g_photos.cells[{row, column}] = id;
  // The check for `id >= 0` is needed because `render_fails` is -1 by default; without it the
  // clearing of a cell with -1 would report an error.
  return id >= 0 && id == g_photos.render_fails ? 5 : 0;
}
VYR_STANDIN(int32_t, TMW_RotateThumbnail, (uint32_t row, uint32_t column, int32_t id, uint32_t rotation)) {
  g_photos.calls.push_back("rotate " + std::to_string(row) + " " + std::to_string(column) + " " + std::to_string(id) +
                           " " + std::to_string(rotation));
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetSlideShowMembership, (int32_t id, int32_t* member)) {
  // On failure `*member` is left alone, so whatever the grid then shows is its own decision and
  // not a value from here.
  if (!valid(id) || id == g_photos.query_fails) return 1;
  *member = g_photos.photos[static_cast<size_t>(id)].left_out;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetSlideShowMembership, (int32_t id, int32_t member)) {
  g_photos.calls.push_back("membership " + std::to_string(id) + " " + std::to_string(member));
  // Placed after the logging and before the store: a refused change shows up in `calls`, but the
  // photo's `left_out` keeps its old value. The tests of the flipping left-out mark depend on this
  // difference.
  if (g_photos.membership_result != 0) return g_photos.membership_result;
  if (valid(id)) g_photos.photos[static_cast<size_t>(id)].left_out = member;
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetPhotoOrder, (uint32_t order)) {
  // The photos are not sorted here. The tests check which order was sent and how often, and the
  // ids in the grid stay in the model's order.
  g_photos.calls.push_back("order " + std::to_string(order));
  return 0;
}
VYR_STANDIN(int32_t, TMW_SetDirectoryOrder, (uint32_t list, uint32_t order)) {
  g_photos.calls.push_back("dir order " + std::to_string(list) + " " + std::to_string(order));
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetPathProperty, (int32_t window, uint32_t property, int32_t* value)) {
  (void)window, (void)property;
  *value = 0;
  return 0;
}

namespace {

// The imaging engine's header probe of the photo's file.
int32_t probe(const Photo& p, DdmPhotoRecord* record, PhotoDetails* details) {
  mem_init(kMemPlain);  // the engine's heap, as the media agent starts it
  FileReader* reader = nullptr;
  // A failed creation leaves no reader to destroy, so this is the one early return; from here on
  // both the open and the probe run through to the destroy below.
  if (reader_create(kReaderPlain, -1, &reader) != 0) return 1;
  int st = reader_open(p.file.c_str(), reader, 0);
  if (st == 0) st = probe_header(reader, record, details, 0);
  reader_destroy(reader);
  // The path is put in after the probe, so the record leads to the model's file whatever the probe
  // wrote there. It is set even when the probe failed.
  g_path = p.file;
  record->path = g_path.data();
  return st;
}

}  // namespace

VYR_STANDIN(int32_t, TMW_GetPhotoInfo, (int32_t id, DdmPhotoRecord* record)) {
  if (!valid(id)) return 18;
  const Photo& p = g_photos.photos[static_cast<size_t>(id)];
  *record = DdmPhotoRecord{};
  record->id = id;
  // A photo with a file takes its date, size in pixels, orientation and the like from the JPEG
  // header, and the probe's result becomes the result of the call. File size and thumbnail size
  // are laid over it from the model, so a test can choose 5000 bytes or "not decoded" regardless
  // of the real file.
  if (!p.file.empty()) {
    PhotoDetails details{};
    const int32_t r = probe(p, record, &details);
    record->size = p.size;
    record->thumb_width = p.decoded_width;
    record->thumb_height = p.decoded_height;
    return r;
  }
  g_path = p.path;
  record->path = g_path.data();
  // Without a file the record is filled from the model's fields alone. The position equals the id,
  // because the model keeps its photos in natural order.
  record->position = id;
  record->slideshow = p.left_out;
  record->size = p.size;
  record->date = p.date;
  record->width = p.width;
  record->height = p.height;
  record->photo_orientation = p.orientation;
  record->thumb_orientation = p.orientation;
  record->thumb_width = p.decoded_width;
  record->thumb_height = p.decoded_height;
  return 0;
}
VYR_STANDIN(int32_t, TMW_GetPhotoDetails, (int32_t id, PhotoDetails* details)) {
  if (!valid(id)) return 18;
  const Photo& p = g_photos.photos[static_cast<size_t>(id)];
  *details = PhotoDetails{};
  // A photo without a file succeeds with empty details, like a picture without Exif data. One with
  // a file is probed again into a scratch record, since the probe fills record and details
  // together.
  if (p.file.empty()) return 0;
  DdmPhotoRecord record{};
  return probe(p, &record, details);
}

namespace {

// Photo i is named p<i>.jpg, so a path in a message identifies its id. The struct tm counts months
// from 0 and years from 1900, which makes the dates March 2020; the remainder by 28 keeps the day
// valid, with photo 28 back on day 1.
std::vector<Photo> numbered(int32_t n) {
  std::vector<Photo> out;
  for (int32_t i = 0; i < n; ++i) {
    Photo p;
    p.path = "/mnt/usb1/pics/p" + std::to_string(i) + ".jpg";
    p.date.tm_mday = 1 + i % 28;
    p.date.tm_mon = 2;
    p.date.tm_year = 120;
    out.push_back(p);
  }
  return out;
}

// The base is a parameter so that one set of helpers serves both boards: PhotoView runs on the
// plain kit board, and PhotoScreen on the shown one, where screenshots can be taken. Members of
// the base need `this->` here, because they depend on the template parameter.
template <typename Base>
class PhotoTest : public mediatest::BrowserTest<Base> {
 protected:
  void SetUp() override {
    // The base comes up first and the model is emptied after it; TearDown goes the opposite way. A
    // test fills `g_photos` in its body, after this reset.
    mediatest::BrowserTest<Base>::SetUp();
    g_photos = {};
  }
  void TearDown() override {
    g_photos = {};
    mediatest::BrowserTest<Base>::TearDown();
  }
  // The photo view on a medium with the model's photos: large thumbnails,
  // the folder view as given, and the settings lines `more`.
  PhotoGrid* open_photos(std::vector<Photo> photos, const std::string& more = "", bool folder_view = false,
                         int32_t size = 1) {
    // Only the photo list is replaced. Folders and failure switches set before the call stay in
    // force, so they already act on the first fill of the grid. The model must be complete before
    // the browser opens, as the grid queries it then.
    g_photos.photos = std::move(photos);
    // `more` comes behind the fixed lines and carries whole settings lines, each with its line
    // feed. The size is the stored value: 1 is the large layout, 2 the small one.
    const std::string file = "[SetupStep]=<9>\n[PhotoFolderView]=<" + std::string(folder_view ? "true" : "false") +
                             ">\n[PhotoThumbnailSize]=<" + std::to_string(size) + ">\n" + more;
    if (!this->start(file)) return nullptr;
    // The medium appears after the start and before the browser opens, with its photo count taken
    // from the model, so the two cannot disagree.
    g_medium.present = 1;
    g_medium.photos = photo_count();
    MultiMedia::MediaBrowser* b = this->open(kMediaTypePhotos);
    if (!b) return nullptr;
    auto* g = kit_as<PhotoGrid>(b->Content, MultiMedia::PhotoGridClass);
    // The keys of a test are meant to start in the grid, so it takes the focus here. What the
    // following pass prints is added to `out_` instead of replacing it, which keeps the messages
    // of the start and the first fill available for checks.
    if (g) kit_focus(g);
    this->out_ += guitest::printed([] { kit_pass(); });
    return g;
  }
  MultiMedia::PhotoPanel* panel() const {
    return this->browser() ? kit_as<MultiMedia::PhotoPanel>(this->browser()->Panel, MultiMedia::PhotoPanelClass)
                           : nullptr;
  }
  // The ids of the grid's cells, row by row.
  static std::vector<int32_t> ids(PhotoGrid* g) {
    // The length follows the layout: 12 entries for 3 x 4, 20 for 4 x 5 and 9 for 3 x 3. Empty
    // cells appear as -1, which is what range() appends for its `empty_after`.
    std::vector<int32_t> out;
    for (int32_t r = 0; r < g->Rows; ++r) {
      for (int32_t c = 0; c < g->Columns; ++c) out.push_back(g->CellId(r, c));
    }
    return out;
  }
  static int32_t focused_id(PhotoGrid* g) { return g->CellId(g->FocusRow, g->FocusColumn); }
  // The clock moved on by `ms` in steps of 100 ms, a pass after each.
  void wait(int64_t ms) {
    // Small steps let timers that arm other timers fire in their order, which one large jump would
    // not. The time is rounded up to whole steps, so 250 ms advances the clock by 300.
    for (int64_t t = 0; t < ms; t += 100) this->pass_at(this->now_ms() + 100);
  }
  // Keys pressed in a row, each through the root.
  void keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t k : codes) this->key(k);
  }
  // The panel's screenshot of the browser drawn whole (on the shown board).
  std::vector<uint32_t> shoot(const std::string& name) {
    // The first flush finishes drawing that is still pending; the whole view is then marked stale
    // and drawn again, so the picture does not depend on which parts earlier steps happened to
    // repaint.
    this->flush();
    kit_view_invalidate(this->app_);
    this->flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(this->file(name)), 0);
    std::vector<uint32_t> shot = graphicstest::read_picture(this->file(name), &w, &h);
    // An EXPECT, because an ASSERT can only be used in a function that returns nothing. The
    // picture is returned either way.
    EXPECT_EQ(shot.size(), 1920u * 1080u);
    return shot;
  }
};

using PhotoView = PhotoTest<kittest::KitBoard>;
using PhotoScreen = PhotoTest<kittest::KitShown>;

// `to` is not included. For example range(4, 13, 3) gives the nine ids 4 to 12 and three times -1,
// the twelve cells of a 3 x 4 grid after one scrolled row.
std::vector<int32_t> range(int32_t from, int32_t to, int32_t empty_after = 0) {
  std::vector<int32_t> out;
  for (int32_t i = from; i < to; ++i) out.push_back(i);
  for (int32_t i = 0; i < empty_after; ++i) out.push_back(-1);
  return out;
}

// A pressed key as the GUI program makes one.
Core::KeyEvent* key_of(uint16_t code) {
  // For tests that hand an event straight to a view with kit_handle instead of going through the
  // root as key() does. `Down` marks it as a press.
  auto* k = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  k->Code = code;
  k->Down = 1;
  return k;
}

// The floater's text lines.
std::vector<std::string> lines_of(const MultiMedia::PhotoInfoFloater* f) {
  // Starts with one empty line, so a text without a line feed gives one entry and an empty text
  // gives one empty entry. A line feed at the very end adds an empty last line.
  std::vector<std::string> out(1);
  for (char c : ascii(f->Text)) {
    if (c == '\n') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// ---- The grid ------------------------------------------------------------------------------------

TEST_F(PhotoScreen, ThirteenPhotosInTheLargeLayoutTellTheMiddlewareTheGridAndFramePhotoCellsThatStayTransparent) {
  // Thirteen photos are one more than the twelve cells, so the page is full and there is still
  // something to scroll to.
  std::vector<Photo> photos = numbered(13);
  photos[0].decoded_width = photos[0].decoded_height = 0;  // not decoded yet: the mark and the no-thumbnail bitmap
  PhotoGrid* g = open_photos(photos);
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_EQ(g->LayoutMode, 0);
  uint32_t v[14] = {};
  ASSERT_EQ(TMW_GetThumbnailGrid(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                                 &v[12], &v[13]),
            0);
  // The insets, cells and gaps add up to the whole area. Across, 36 + 4 * 136 + 3 * 34 + 38 = 720,
  // which with the 240 on the left makes the canvas width of 960; down, 42 + 3 * 136 + 2 * 24 + 42
  // = 540. A change to one number has to be balanced by another.
  EXPECT_EQ(std::vector<uint32_t>(v, v + 14),
            (std::vector<uint32_t>{3, 4, 240, 0, 0, 0, 36, 42, 38, 42, 136, 136, 34, 24}));
  EXPECT_EQ(ids(g), range(0, 12));
  for (int32_t i = 0; i < 12; ++i) {
    EXPECT_EQ((g_photos.cells[{static_cast<uint32_t>(i / 4), static_cast<uint32_t>(i % 4)}]), i) << "cell " << i;
  }
  // The left edge of the first picture is 240 + 36 = 276 and its lower edge 42 + 136 = 178; one
  // pixel of border on the outside gives 275 and 179.
  EXPECT_EQ(kit_view_screen(g->Cells[0][0]).x1, 275) << "the picture (276,42)-(412,178) grown by the border";
  EXPECT_EQ(kit_view_screen(g->Cells[0][0]).y2, 179);
  keys({kKeyRight, kKeyDown});  // the focus frame away from the first cell

  flush();
  kit_view_invalidate(app_);
  flush();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(graphicstest::screenshot(file("grid.png")), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("grid.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  // Takes canvas coordinates. The panel has twice the canvas resolution in both directions, so
  // canvas (600, 5) is read at column 1200 of row 10; the alpha byte is masked off before
  // comparing.
  auto at = [&](int32_t x, int32_t y) { return shot[static_cast<size_t>(2 * y) * w + 2 * x] & 0xFFFFFF; };
  const uint32_t below = at(600, 5);  // between the cells nothing of the GUI covers the video plane
  // Each edge of the picture is sampled on both sides: 275 lies outside and 276 inside, 411 inside
  // and 412 outside. The border must therefore be two canvas pixels wide and centred on the edge.
  for (int32_t x : {275, 276, 411, 412}) EXPECT_EQ(at(x, 110), 0x969696u) << "the border at x " << x;
  for (int32_t y : {41, 42, 177, 178}) EXPECT_EQ(at(344, y), 0x969696u) << "the border at y " << y;
  // The no-thumbnail bitmap of the 136-pixel layouts, centred in the cell: its own pixels there (its plate, its sun).
  ASSERT_EQ(g->Cells[0][0]->Picture, &kPhotoNoThumbnailLarge);
  const KitRect picture = kit_view_screen(g->Cells[0][0]->look->Picture);
  EXPECT_EQ(picture.x2 - picture.x1, kPhotoNoThumbnailLarge.width);
  EXPECT_EQ((picture.x1 + picture.x2) / 2, 344);
  // Two points with different colours in the bitmap: the middle of the cell on the plate, and
  // offset (67, 27) on the sun. The expected colour is computed from the bitmap data at the same
  // place, so a shifted or scaled picture shows up.
  for (const auto& [x, y] : {std::pair{344, 110}, std::pair{picture.x1 + 67, picture.y1 + 27}}) {
    const uint32_t skin = guitest::opaque(
        guitest::frame_pixel(kPhotoNoThumbnailLarge, picture.x1, picture.y1, picture.x2, picture.y2, x, y));
    EXPECT_NE(skin, 0u) << "an opaque pixel of the bitmap at " << x << ", " << y;
    EXPECT_EQ(at(x, y), skin) << x << ", " << y;
  }
  // Guards the comparison above: if both points had the same colour, a flat rectangle would pass
  // as the bitmap.
  EXPECT_NE(guitest::stored_pixel(kPhotoNoThumbnailLarge, 344 - picture.x1, 110 - picture.y1),
            guitest::stored_pixel(kPhotoNoThumbnailLarge, 67, 27))
      << "the sun drawn on the plate";
  for (int32_t i = 1; i < 12; ++i) {
    const KitRect r = kit_view_screen(g->Cells[i / 4][i % 4]);
    EXPECT_EQ(at((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2), below)
        << "the centre of cell " << i << " shows the video plane";
    // Cell 5 is left out because the two keys moved the focus from cell 0 to 1 and then a row down
    // to 5, so the focus frame covers its edge. Its centre is still checked.
    if (i != 5) {
      EXPECT_EQ(at(r.x1, (r.y1 + r.y2) / 2), below) << "a decoded photo's cell has no mark: " << i;
    }
  }
}

// The path through thirteen photos: the rights lead along row 0 and on to photo 4, down and three
// rights lead to 11, and one more right scrolls by a whole row of four, so photo 12 becomes the
// first cell of the last row. The way back up scrolls by the same row.
TEST_F(PhotoView, ArrowsWalkTheGridScrollARowAtItsEdgesAndNeverWrap) {
  PhotoGrid* g = open_photos(numbered(13));
  ASSERT_NE(g, nullptr) << out_;
  keys({kKeyRight, kKeyRight, kKeyRight});
  EXPECT_EQ(focused_id(g), 3);
  key(kKeyRight);
  EXPECT_EQ(focused_id(g), 4) << "the end of a row goes on to the next row's first cell";
  keys({kKeyDown, kKeyRight, kKeyRight, kKeyRight});
  EXPECT_EQ(focused_id(g), 11) << "the last cell";
  key(kKeyRight);
  EXPECT_EQ(ids(g), range(4, 13, 3)) << "one row scrolled: the 13th photo in the last row";
  EXPECT_EQ(g->FocusRow, 2);
  EXPECT_EQ(g->FocusColumn, 0);
  EXPECT_EQ(focused_id(g), 12);
  key(kKeyRight);
  EXPECT_EQ(focused_id(g), 12) << "right is not allowed on the last entry";
  // Down is judged by the row and not by the cell below: row 2 already holds the last entry, so
  // there is no further row to bring in.
  key(kKeyDown);
  EXPECT_EQ(ids(g), range(4, 13, 3)) << "the row holds the last entry: nothing moves";
  keys({kKeyUp, kKeyUp});
  EXPECT_EQ(focused_id(g), 4);
  key(kKeyUp);
  EXPECT_EQ(ids(g), range(0, 12)) << "up in row 0 scrolls back one row";
  EXPECT_EQ(g->FocusRow, 0);
  EXPECT_EQ(focused_id(g), 0);
  key(kKeyUp);
  EXPECT_EQ(ids(g), range(0, 12)) << "the first entry in cell [0][0]: nothing moves";
  EXPECT_FALSE(g->Cells[0][0]->UpArrow) << "and no up arrow";
  EXPECT_EQ(key(kKeyLeft), 1) << "left in column 0 goes to the browser";
  EXPECT_NE(browser()->focus, g) << "the browser moved the focus out of the grid";
}

TEST_F(PhotoView, ThreePhotosFillTheFirstRowAndLeaveTheOtherCellsHidden) {
  PhotoGrid* g = open_photos(numbered(3));
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_EQ(ids(g), range(0, 3, 9));
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(g->Cells[r][c]->visible != 0, r == 0 && c < 3) << r << "," << c;
  }
  keys({kKeyRight, kKeyRight, kKeyRight});
  EXPECT_EQ(focused_id(g), 2) << "right on the last photo does nothing";
  key(kKeyDown);
  EXPECT_EQ(focused_id(g), 2) << "down: the row holds the last entry";
}

// Thirty photos make two full pages of twelve and one of six. The focus stays on cell [1][1],
// which is offset 5 in a page, so the ids are 5, 12 + 5 = 17 and 24 + 5 = 29, the last photo of
// the list.
TEST_F(PhotoView, ChannelKeysPageFromTheFocusedCellAndStopAtBothEnds) {
  PhotoGrid* g = open_photos(numbered(30));
  ASSERT_NE(g, nullptr) << out_;
  keys({kKeyRight, kKeyDown});
  EXPECT_EQ(focused_id(g), 5);
  key(kKeyChannelUp);
  EXPECT_EQ(ids(g), range(0, 12)) << "channel up on the first page does nothing";
  // Emptied so that the first entry afterwards is the first render of the new page; the render
  // order is the point of the check, since it decides which thumbnail appears first.
  g_photos.calls.clear();
  key(kKeyChannelDown);
  EXPECT_EQ(ids(g), range(12, 24));
  ASSERT_FALSE(g_photos.calls.empty());
  EXPECT_EQ(g_photos.calls[0], "render 1 1 17") << "the focused cell's thumbnail first";
  EXPECT_EQ(focused_id(g), 17);
  key(kKeyChannelDown);
  EXPECT_EQ(ids(g), range(24, 30, 6));
  EXPECT_EQ(focused_id(g), 29) << "the focused cell stayed empty: the last filled cell";
  key(kKeyChannelDown);
  EXPECT_EQ(ids(g), range(24, 30, 6)) << "the last page: nothing";
  key(kKeyChannelUp);
  EXPECT_EQ(ids(g), range(12, 24));
  key(kKeyChannelUp);
  EXPECT_EQ(ids(g), range(0, 12));
  EXPECT_EQ(g->CurrentPhoto, focused_id(g)) << "the current photo follows the focus";
  EXPECT_EQ(browser()->Position, g->CurrentPhoto) << "and the browser observes it";
}

TEST_F(PhotoView, TheSizeSliderStoresTheHighHalfAndTheGridTakesTheSmallLayout) {
  PhotoGrid* g = open_photos(numbered(25), "[PhotoOrder]=<3>\n");
  ASSERT_NE(g, nullptr) << out_;
  MultiMedia::PhotoPanel* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->SizeSlider->Value, 0) << "large thumbnails: the slider at 0";
  out_ = guitest::printed([&] {
    p->SizeSlider->SetValue(1);
    kit_pass();
  });
  // One setting holds two values: the thumbnail size in the high 16 bits and the display order in
  // the low 16. Small thumbnails with order 3 are stored as 2 * 65536 + 3 = 131075. A writer of
  // one half must carry the other over.
  const int32_t order = MediaSettingsClass::GetPhotoOrder(MediaSettingsClass::Get());
  EXPECT_EQ(order >> 16, 2) << "small";
  EXPECT_EQ(order & 0xFFFF, 3) << "the display order kept";
  EXPECT_EQ(g->LayoutMode, 1);
  EXPECT_EQ(g->Rows, 4);
  EXPECT_EQ(g->Columns, 5);
  EXPECT_EQ(g_photos.grid[0], 4u);
  EXPECT_EQ(g_photos.grid[1], 5u);
  EXPECT_EQ(g_photos.grid[10], 114u);
  EXPECT_EQ(g_photos.grid[11], 114u);
  EXPECT_EQ(ids(g), range(0, 20));
  EXPECT_TRUE(p->SizeSlider->LeftArrow);
  EXPECT_FALSE(p->SizeSlider->RightArrow);
  // Back through the same path: slider 0 stores size 1 and slider 1 stores size 2, so the slider
  // value is one less than the stored size.
  out_ = guitest::printed([&] {
    p->SizeSlider->SetValue(0);
    kit_pass();
  });
  EXPECT_EQ(MediaSettingsClass::GetPhotoOrder(MediaSettingsClass::Get()) >> 16, 1);
  EXPECT_EQ(g->LayoutMode, 0);
}

// Control characters of a name (a line feed, a tab, a bell, DEL) are shown in the help line as a visible mark, so the
// line does not break in two.
TEST_F(PhotoView, ControlCharactersOfANameAreShownVisiblyInTheHelpLine) {
  struct Row {
    const char* folder;
    const char* help;
  };
  // Each control character becomes one question mark, so the line feed, the tab, the bell and DEL
  // can be counted in the result. The second name is split into adjacent literals because a
  // hexadecimal escape takes all hex digits that follow: written in one piece, the "de" of "del"
  // would join the \x07.
  const Row rows[] = {{"line\nfeed", "1/2 - line?feed"},
                      {"tab\tbell\x07"
                       "del\x7f",
                       "2/2 - tab?bell?del?"}};
  g_photos.folders = {rows[0].folder, rows[1].folder};
  PhotoGrid* g = open_photos(numbered(1), "[PhotoFolder]=</a>\n", true);
  ASSERT_NE(g, nullptr) << out_;
  // The focus starts on the only photo. The first right reaches folder 0 and the second folder 1,
  // so the rows must stand in the order of `folders`.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.help);
    key(kKeyRight);
    EXPECT_EQ(ascii(browser()->HelpText->String), r.help);
  }
}

TEST_F(PhotoView, WithTheFolderViewTheSubFoldersFollowThePhotosAndOkOnOneRescansIt) {
  g_photos.folders = {"holiday", "work"};
  PhotoGrid* g = open_photos(numbered(2), "[PhotoFolder]=</a>\n", true);
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_EQ(g->LayoutMode, 3) << "large with folders: 3 x 3";
  // Folders are numbered on from 0x8000 whatever the number of photos, and they follow the last
  // photo directly without starting a new row.
  EXPECT_EQ(ids(g), (std::vector<int32_t>{0, 1, 0x8000, 0x8001, -1, -1, -1, -1, -1}));
  EXPECT_TRUE(g->Cells[0][2]->Placeholder) << "the folder look";
  EXPECT_EQ(ascii(g->Cells[0][2]->Label), "holiday");
  EXPECT_FALSE(g->Cells[0][0]->Placeholder);
  keys({kKeyRight, kKeyRight});
  ASSERT_EQ(focused_id(g), 0x8000);
  EXPECT_EQ(ascii(browser()->HelpText->String), "1/2 - holiday");
  key(kKeyInfo);
  EXPECT_EQ(g->InfoFloater, nullptr) << "INFO on a folder does nothing";
  // Both logs are emptied before the key, so the directory set and the scan start found afterwards
  // can only come from OK on the folder.
  g_medium.directories.clear();
  steps::clear();
  key(kKeyEnter);
  EXPECT_EQ(g_medium.directories, std::vector<std::string>{"photo /a/holiday"}) << "the separator added";
  steps::Entry e{};
  ASSERT_TRUE(steps::last("TMW_SetPhotoDirectory", &e));
  EXPECT_EQ(e.words[1], 0u) << "not recursive";
  ASSERT_TRUE(steps::last("TMW_StartMediaScan", &e));
  EXPECT_EQ(e.words[0], 1u) << "photos";
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(MediaSettingsClass::Get())), "/a/holiday");
  EXPECT_FALSE(g->Enabled) << "disabled until the scan refills it";
}

TEST_F(PhotoView, AFolderPathTooLongForTheMiddlewareIsRefusedAndTheFolderStays) {
  // The slash and 299 letters make 300 bytes, before the separator and "sub" are added.
  const std::string deep = "/" + std::string(299, 'd');  // 300 bytes
  g_photos.folders = {"sub"};
  PhotoGrid* g = open_photos(numbered(1), "", true);
  ASSERT_NE(g, nullptr) << out_;
  MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get();
  // Written straight into the record after the grid was filled, so the cell with "sub" is still
  // there to press OK on while the stored folder is already the long one.
  MediaSettingsClass::SetPhotoFolder(s, kit_string_c(deep.c_str()));
  key(kKeyRight);
  ASSERT_EQ(focused_id(g), 0x8000);
  g_medium.directories.clear();
  key(kKeyEnter);  // into "sub" below the deep folder
  EXPECT_NE(out_.find("!! Unable to set/scan photo directory!"), std::string::npos) << out_;
  EXPECT_TRUE(g_medium.directories.empty()) << "the middleware never saw the path";
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), deep) << "the folder as it was";
  EXPECT_TRUE(g->Enabled);
  // The folder view switched with the deep folder stored: refused too, the copy never overruns.
  out_ = guitest::printed([&] {
    // Announces the folder-view setting without changing it, which runs the grid's reaction to the
    // switch with the long folder in place. `out_` is taken anew, so the message found next
    // belongs to this second refusal.
    kit_ref_notify(MediaSettings_PhotoFolderViewRef());
    kit_pass();
  });
  EXPECT_NE(out_.find("!! Unable to set/scan photo directory!"), std::string::npos) << out_;
  EXPECT_TRUE(g_medium.directories.empty());
  EXPECT_EQ(ascii(MediaSettingsClass::GetPhotoFolder(s)), deep);
}

TEST_F(PhotoView, FailedCallsAreLoggedAndTheGridCarriesOn) {
  // Both switches are set before the browser opens, because the membership query and the render
  // that should fail belong to the first fill. Two different photos are used so that each failure
  // shows on a cell of its own.
  g_photos.query_fails = 1;
  g_photos.render_fails = 2;
  PhotoGrid* g = open_photos(numbered(3));
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_NE(out_.find("TMW_GetSlideShowMembership called with 1 returned error code 1"), std::string::npos) << out_;
  EXPECT_TRUE(g->Cells[0][1]->BadgeVisible) << "a failed membership query: the photo counts as left out";
  EXPECT_FALSE(g->Cells[0][0]->BadgeVisible);
  EXPECT_NE(out_.find("TMW_RenderThumbnail called with 0, 2, 2 returned error code 5"), std::string::npos);
  EXPECT_EQ(g->CellId(0, 2), 2) << "the cell is still filled";
  EXPECT_TRUE(g->Cells[0][2]->visible);
}

// ---- The edit dialog -----------------------------------------------------------------------------

// The list-full notice lies on its panel over the grid: inside its box the thumbnails' borders and marks are
// covered, left and right of its two lines, by the panel's grey.
TEST_F(PhotoScreen, TheListFullNoticeLiesOnItsPanelOverTheGrid) {
  PhotoGrid* g = open_photos(numbered(12));
  ASSERT_NE(g, nullptr) << out_;
  // Draws the whole view and reads the picture back; the size is checked by the caller on the
  // returned pixels.
  auto shot = [&](const char* name) {
    flush();
    kit_view_invalidate(app_);
    flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(file(name)), 0);
    return graphicstest::read_picture(file(name), &w, &h);
  };
  MultiMedia::MediaBrowser* b = browser();
  ASSERT_NE(b, nullptr);
  static const KitLangText kText{{{&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0},
                                  {&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0 + 1},
                                  {&kScanStatusTexts, kScanStatusTexts_LIST_FULL_EXPLANATION_0 + 2}}};
  MultiMedia::ListFullMessage* m = MultiMedia::ListFullMessage::Show(b, &kText);
  ASSERT_NE(m, nullptr);
  const std::vector<uint32_t> after = shot("full.png");
  ASSERT_EQ(after.size(), 1920u * 1080u);
  const KitRect box = kit_view_screen(m);
  EXPECT_EQ(box.x1, 150);
  EXPECT_EQ(box.y1, 240);
  // Every canvas column at the box's left and right ends (outside the lines' texts), the box's full height but its
  // rim: one grey, not the grid's cells and borders below.
  int32_t shown = 0, grey = 0;
  for (int32_t x : {box.x1 + 4, box.x1 + 6, box.x2 - 7, box.x2 - 5})
    for (int32_t y = box.y1 + 4; y < box.y2 - 4; ++y) {
      const uint32_t p = after[static_cast<size_t>(2 * y) * 1920 + 2 * x] & 0xFFFFFF;
      ++shown;
      // Grey means three equal channels from 0x18 to 0x50. The cell borders, 0x969696, are grey
      // too but brighter than that range, so a border shining through the panel counts against it.
      const uint32_t r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, bl = p & 0xFF;
      if (r == gr && gr == bl && r >= 0x18 && r <= 0x50) ++grey;
    }
  // Compared with the number of points visited and not with a fixed count, so every sampled point
  // has to be grey whatever the height of the box.
  EXPECT_EQ(grey, shown) << "the panel's grey under the notice";
}

// The focused View button is the dialog's one amber ring: the Done button beside it wears no focus colour.
TEST_F(PhotoScreen, TheEditDialogsDoneButtonBesideTheFocusedViewButtonShowsNoFocusColour) {
  PhotoGrid* g = open_photos(numbered(3));
  ASSERT_NE(g, nullptr) << out_;
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  // The colour check only means something while View holds the focus, so this is asserted before
  // the picture is taken.
  ASSERT_EQ(d->Buttons->focus, d->Buttons->ViewButton);
  flush();
  kit_view_invalidate(app_);
  flush();
  uint32_t w = 0, h = 0;
  ASSERT_EQ(graphicstest::screenshot(file("edit.png")), 0);
  const std::vector<uint32_t> shot = graphicstest::read_picture(file("edit.png"), &w, &h);
  ASSERT_EQ(w, 1920u);
  // Pixels of the focus amber (0xFFC200, its shades on a ring's glow) inside a canvas rectangle.
  auto amber_in = [&](const KitRect& r) {
    int32_t n = 0;
    for (int32_t y = 2 * r.y1; y < 2 * r.y2; ++y)
      for (int32_t x = 2 * r.x1; x < 2 * r.x2; ++x) {
        const uint32_t p = shot[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
        const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        // The limits frame 0xFFC200: red above 0xD0, green between 0x90 and 0xD8, blue below 0x50.
        // White fails by its blue and green, and the button face 0x00C2FF by its red, so neither
        // is mistaken for the ring.
        if (red > 0xD0 && green > 0x90 && green < 0xD8 && blue < 0x50) ++n;
      }
    return n;
  };
  EXPECT_GT(amber_in(kit_view_screen(d->Buttons->ViewButton)), 0) << "the focused button's ring";
  EXPECT_EQ(amber_in(kit_view_screen(d->Buttons->DoneButton)), 0) << "the Done button's own frame";
}

// The pixels of the canvas rectangle `r` on a screenshot of the panel (twice the canvas).
std::vector<uint32_t> pixels_in(const std::vector<uint32_t>& shot, const KitRect& r) {
  // Rows from top to bottom, each from left to right, without alpha. Two screenshots cropped with
  // the same rectangle can therefore be compared pixel by pixel with one ==.
  std::vector<uint32_t> out;
  for (int32_t y = 2 * r.y1; y < 2 * r.y2; ++y)
    for (int32_t x = 2 * r.x1; x < 2 * r.x2; ++x) out.push_back(shot[static_cast<size_t>(y) * 1920 + x] & 0xFFFFFF);
  return out;
}

// RIGHT to Done: the focused Done button shows its face in the focused colour inside its own frame, its caption on
// it; the View button beside it loses its ring.
TEST_F(PhotoScreen, TheFocusedDoneButtonShowsItsFaceInItsFrame) {
  PhotoGrid* g = open_photos(numbered(3));
  ASSERT_NE(g, nullptr) << out_;
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  // Must be taken before the key: it is the reference for the unfocused frame, and after the move
  // there is no unfocused Done button to photograph.
  const std::vector<uint32_t> before = shoot("done-normal.png");
  key(kKeyRight);
  ASSERT_EQ(d->Buttons->focus, d->Buttons->DoneButton);
  const std::vector<uint32_t> shot = shoot("done-focused.png");
  const KitRect done = kit_view_screen(d->Buttons->DoneButton);
  const std::vector<uint32_t> face = pixels_in(shot, done);
  const auto cyan = std::count(face.begin(), face.end(), 0x00C2FFu);
  EXPECT_GT(cyan, static_cast<long>(face.size() / 3)) << "the focused face, 0x00C2FF";
  // The frame's rim: its light outline round the face, the same as the unfocused Done button's frame.
  const std::vector<uint32_t> rim_before = pixels_in(before, {done.x1, done.y1, done.x2, done.y1 + 2});
  const std::vector<uint32_t> rim_after = pixels_in(shot, {done.x1, done.y1, done.x2, done.y1 + 2});
  EXPECT_EQ(rim_after, rim_before) << "the Done button's own frame round its focused face";
  EXPECT_EQ(std::count(rim_after.begin(), rim_after.end(), 0x00C2FFu), 0) << "the face inside the frame";
  // The caption's dark letters on the face.
  const auto dark = std::count_if(face.begin(), face.end(), [](uint32_t p) { return (p >> 8 & 0xFF) < 0x40; });
  EXPECT_GT(dark, 40) << "the caption on the face";
  // With the variable set, the picture is copied to the place it names for looking at; it has no
  // influence on the result.
  if (std::getenv("VYR_KEEP_SHOTS"))
    graphicstest::run("cp " + file("done-focused.png") + " " + std::getenv("VYR_KEEP_SHOTS"));
}

// INFO in the edit dialog: the floater beside it shows every letter of its text, none under the dialog's edge (the
// floater's text reads the same with the dialog hidden).
TEST_F(PhotoScreen, TheInformationBesideTheEditDialogShowsEveryLetter) {
  PhotoGrid* g = open_photos(numbered(3));
  ASSERT_NE(g, nullptr) << out_;
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  key(kKeyInfo);
  MultiMedia::PhotoInfoFloater* f = g->InfoFloater;
  ASSERT_NE(f, nullptr) << out_;
  const std::vector<uint32_t> pair = shoot("info-pair.png");
  // Hides the dialog without closing it. Closing would move the floater or take it away, and the
  // two pictures could not be compared at the same place.
  kit_view_show(d, 0);
  const std::vector<uint32_t> alone = shoot("info-alone.png");
  const KitRect text = kit_view_screen(f->look->Text);
  // An empty rectangle would give two empty pixel lists, which are equal, and the comparison below
  // would pass without looking at anything.
  ASSERT_FALSE(kit_rect_empty(text));
  EXPECT_EQ(pixels_in(pair, text), pixels_in(alone, text)) << "the floater's text under the dialog";
  if (std::getenv("VYR_KEEP_SHOTS"))
    graphicstest::run("cp " + file("info-pair.png") + " " + std::getenv("VYR_KEEP_SHOTS"));
  kit_view_show(d, 1);
}

TEST_F(PhotoView, OkOnAPhotoOpensTheEditDialogWithAOneCellGridAtItsHole) {
  PhotoGrid* g = open_photos(numbered(13));
  ASSERT_NE(g, nullptr) << out_;
  keys({kKeyRight, kKeyDown});  // photo 5
  // The history starts anew here, so it shows which grids opening the dialog sets.
  g_photos.grids.clear();
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  EXPECT_EQ(d->PhotoId, 5);
  EXPECT_EQ(g->LayoutMode, 2) << "the grid's own thumbnails went";
  EXPECT_TRUE(g->Backdrop->visible);
  // The dialog of 306 x 405 is centred in the 720 x 540 area right of the first inset: x1 = 207
  // and y1 = 67, the half of 135 rounded down.
  EXPECT_EQ(d->bounds.x1, (720 - 306) / 2);
  EXPECT_EQ(d->bounds.y1, (540 - 405) / 2);
  EXPECT_EQ(g_photos.grid[0], 1u);
  EXPECT_EQ(g_photos.grid[1], 1u);
  EXPECT_EQ(g_photos.grid[2], 240u);
  // The one cell lies exactly in the dialog's hole. From x1 = 207 the left inset is 207 + 85 = 292
  // and the right one 720 - 292 - 136 = 292; from y1 = 67 the upper is 67 + 75 = 142 and the lower
  // 540 - 142 - 136 = 262. If the dialog moves, all four have to be set again.
  EXPECT_EQ(g_photos.grid[6], static_cast<uint32_t>(d->bounds.x1 + 85));
  EXPECT_EQ(g_photos.grid[7], static_cast<uint32_t>(d->bounds.y1 + 75));
  EXPECT_EQ(g_photos.grid[8], static_cast<uint32_t>(720 - (d->bounds.x1 + 85) - 136));
  EXPECT_EQ(g_photos.grid[9], static_cast<uint32_t>(540 - (d->bounds.y1 + 75) - 136));
  EXPECT_EQ(g_photos.grid[10], 136u);
  EXPECT_EQ((g_photos.cells[{0, 0}]), 5);
  EXPECT_FALSE(d->NoPicture->visible);

  key(kKeyLeft);  // on the view button: the dialog dismisses
  EXPECT_EQ(kit_modal_top(), nullptr) << out_;
  EXPECT_EQ(dump_line("MultiMedia::ModifyPhotoInBrowser"), "") << "the grid removed the dialog";
  EXPECT_FALSE(g->Backdrop->visible);
  EXPECT_EQ(g->LayoutMode, 0) << "laid out again";
  EXPECT_EQ(g_photos.grid[0], 3u);
  EXPECT_EQ(ids(g), range(0, 12));
  EXPECT_EQ(focused_id(g), 5) << "the current photo focused again";

  // The same photo again: the 1 x 1 grid is emptied first, so the render is a change.
  g_photos.grids.clear();
  key(kKeyEnter);
  ASSERT_NE(kit_modal_top(), nullptr);
  EXPECT_EQ(g_photos.grids, (std::vector<std::array<uint32_t, 2>>{{1, 1}})) << "from 3 x 4 straight to 1 x 1";
  key(kKeyLeft);
  key(kKeyEnter);
  ASSERT_NE(kit_modal_top(), nullptr);
  // Only the last two entries matter: closing restored the 3 x 4 grid and opening set 1 x 1 once
  // more. Since the layout changed in between, no 0 x 0 step is needed.
  EXPECT_EQ((std::vector<std::array<uint32_t, 2>>(g_photos.grids.end() - 2, g_photos.grids.end())),
            (std::vector<std::array<uint32_t, 2>>{{3, 4}, {1, 1}}));
  // The dialog asked again while its 1 x 1 grid stands: 0 x 0 first.
  g_photos.grids.clear();
  // Called directly, because with the dialog standing open no layout change comes between the two
  // requests. This is the case where the 0 x 0 grid has to be set first.
  static_cast<MultiMedia::ModifyPhotoInBrowser*>(kit_modal_top())->ShowPhoto();
  EXPECT_EQ(g_photos.grids, (std::vector<std::array<uint32_t, 2>>{{0, 0}, {1, 1}}));
  EXPECT_EQ((g_photos.cells[{0, 0}]), 5) << "rendered again";
}

// The edit dialog's members at their places: the four rectangles framing the picture's hole (85, 75)-(221, 211) in
// the dialog's grey, the no-picture and left-out images, the two button forms.
TEST_F(PhotoView, TheEditDialogsFramesImagesAndFormsStandAtTheirPlaces) {
  ASSERT_NE(open_photos(numbered(3)), nullptr) << out_;
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  auto at = [](const Core::View* v) {
    // A missing view gives four times -1 and so fails the comparison with a readable value instead
    // of crashing.
    return v ? std::array{v->bounds.x1, v->bounds.y1, v->bounds.x2, v->bounds.y2} : std::array{-1, -1, -1, -1};
  };
  using R = std::array<int32_t, 4>;
  // In the order top, bottom, left, right. They leave open x 85 to 221 and y 75 to 211, which is
  // 136 x 136, the size of the thumbnail cell. The video plane with the picture shows through
  // there, so a rectangle that reaches further would cover part of it.
  const R kFrames[4] = {{32, 57, 274, 75}, {32, 211, 274, 361}, {32, 75, 85, 211}, {221, 75, 278, 211}};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "frame " << i);
    EXPECT_EQ(at(d->FrameRects[i]), kFrames[i]);
    ASSERT_NE(d->FrameRects[i], nullptr);
    EXPECT_EQ(d->FrameRects[i]->Colour, 0xFF3A3A3Au);
  }
  EXPECT_EQ(at(d->NoPicture), (R{85, 75, 225, 215}));
  EXPECT_EQ(at(d->Buttons), (R{31, 285, 271, 335}));
  EXPECT_EQ(at(d->Options), (R{63, 215, 233, 295}));
  EXPECT_EQ(at(d->LeftOutMark), (R{180, 80, 212, 112}));
}

TEST_F(PhotoView, APhotoNotYetDecodedShowsNoPictureAndTheGridsNoThumbnailMark) {
  std::vector<Photo> photos = numbered(3);
  // Both sizes are 0 for the middle photo only, so its decoded neighbours serve as the comparison
  // in the same grid.
  photos[1].decoded_width = 0;
  photos[1].decoded_height = 0;
  PhotoGrid* g = open_photos(photos);
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_NE(g->Cells[0][1]->Picture, nullptr) << "the no-thumbnail bitmap";
  EXPECT_TRUE(g->Cells[0][1]->BorderVisible);
  EXPECT_EQ(g->Cells[0][0]->Picture, nullptr) << "a decoded photo shows through";
  key(kKeyRight);
  g_photos.calls.clear();
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->NoPicture->visible);
  // The count is for photo 1 in the dialog's single cell; the log was emptied before OK, so the
  // grid's own renders are not in it.
  EXPECT_EQ(g_photos.count("render 0 0 1"), 0u) << "no thumbnail";
}

TEST_F(PhotoView, TheOptionButtonsToggleMembershipEvenWhenTheCallFailsAndRotateByThree) {
  std::vector<Photo> photos = numbered(2);
  photos[0].left_out = 1;
  PhotoGrid* g = open_photos(photos);
  ASSERT_NE(g, nullptr) << out_;
  EXPECT_TRUE(g->Cells[0][0]->BadgeVisible) << "the left-out icon on the cell";
  EXPECT_FALSE(g->Cells[0][1]->BadgeVisible);
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->LeftOutMark->visible);
  key(kKeyUp);  // the option buttons, the third focused
  EXPECT_EQ(d->focus, d->Options);
  // The third button has the focus on entering the row, so two lefts reach the first.
  keys({kKeyLeft, kKeyLeft});
  EXPECT_EQ(d->Options->focus, d->Options->Buttons[0]);
  EXPECT_EQ(ascii(d->Message), "Add to or remove from the slide show.");
  key(kKeyEnter);
  EXPECT_EQ(g_photos.count("membership 0 0"), 1u);
  EXPECT_FALSE(d->LeftOutMark->visible);
  // From here on the middleware refuses. The first change was accepted and stored 0; the second
  // sends 1, is refused, and the mark appears although the model still has 0. The mark follows the
  // button and not the result.
  g_photos.membership_result = 7;
  key(kKeyEnter);
  EXPECT_EQ(g_photos.count("membership 0 1"), 1u);
  EXPECT_TRUE(d->LeftOutMark->visible) << "the mark flips though the call failed";
  key(kKeyRight);
  key(kKeyEnter);
  EXPECT_EQ(g_photos.count("rotate 0 0 0 3"), 1u);
  keys({kKeyLeft, kKeyLeft});
  EXPECT_EQ(kit_modal_top(), nullptr) << "left on the first button closes the dialog";
  key(kKeyEnter);
  d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr);
  // Each of these keys must count as handled, or it would reach the grid or the browser below and
  // page or start something there. The unchanged length of the log shows that none of them caused
  // a logged middleware call either.
  const size_t before = g_photos.calls.size();
  for (uint16_t k : {kKeyChannelUp, kKeyChannelDown, kKeyPlay, kKeyPause, kKeyStop, kKeyDown})
    EXPECT_EQ(key(k), 1) << "swallowed: " << k;
  EXPECT_EQ(g_photos.calls.size(), before);
  EXPECT_EQ(kit_modal_top(), d);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "left on the view button closes it";
}

TEST_F(PhotoView, InfoInTheEditDialogCentresDialogAndFloaterAsAPairAndTheViewButtonKeepsThePageForTheViewer) {
  PhotoGrid* g = open_photos(numbered(5));
  ASSERT_NE(g, nullptr) << out_;
  key(kKeyRight);
  key(kKeyEnter);
  auto* d = kit_as<MultiMedia::ModifyPhotoInBrowser>(kit_modal_top(), MultiMedia::ModifyPhotoInBrowserClass);
  ASSERT_NE(d, nullptr) << out_;
  const int32_t alone = d->bounds.x1;
  g_photos.calls.clear();
  key(kKeyInfo);
  MultiMedia::PhotoInfoFloater* f = g->InfoFloater;
  ASSERT_NE(f, nullptr) << out_;
  // The constants come to 150, so the dialog stands at half of 150 less the margin, while alone it
  // stands at (720 - 306) / 2 = 207. The move to the left makes room for the floater's 279 pixels.
  EXPECT_EQ(d->bounds.x1, (720 + 15 - 306 - 279 - f->Margin) / 2) << "the pair centred";
  EXPECT_LT(d->bounds.x1, alone);
  EXPECT_EQ(f->bounds.x1, d->bounds.x2 - (15 + f->Margin)) << "the floater overlaps the dialog's inset";
  EXPECT_EQ(f->bounds.y1, d->bounds.y1);
  EXPECT_EQ(kit_view_height(f), kit_view_height(d));
  EXPECT_EQ(f->next, d) << "directly below the dialog";
  // The thumbnail is not part of the dialog's view, so it does not move with it: the old cell is
  // cleared with id -1 and the grid set again at the new hole. Without the clearing the picture
  // would stay behind at the old place.
  EXPECT_EQ(g_photos.count("render 0 0 -1"), 1u) << "the dialog cleared its thumbnail";
  EXPECT_EQ(g_photos.grid[6], static_cast<uint32_t>(d->bounds.x1 + 85)) << "and showed it at the hole's new place";
  EXPECT_EQ((g_photos.cells[{0, 0}]), 1);
  EXPECT_EQ(lines_of(f)[0], "2 of 5");
  key(kKeyInfo);
  EXPECT_EQ(g->InfoFloater, nullptr);
  EXPECT_EQ(d->bounds.x1, alone) << "alone again in the middle";

  // The view button: the dialog goes, the page stays for the viewer, the grid is laid out again when it closes.
  key(kKeyEnter);
  EXPECT_EQ(dump_line("MultiMedia::ModifyPhotoInBrowser"), "");
  ASSERT_NE(browser()->Viewer, nullptr) << "the full-screen viewer opened";
  EXPECT_EQ(g->LayoutMode, 2) << "the dialog's layout stays while the viewer shows";
  // The grid is disabled while the viewer is up, but this flag keeps its ids and layout, so it
  // does not have to start from an empty page when the viewer closes.
  EXPECT_TRUE(g->KeepOnDisable);
  EXPECT_FALSE(g->Enabled);
  out_ = guitest::printed([&] {
    // The closing is announced to the browser directly, without driving the viewer by keys. The
    // browser then enables the grid, which lays itself out again and focuses the current photo.
    MediaBrowser::OnViewerClosed(browser(), browser()->Viewer);
    kit_pass();
  });
  EXPECT_TRUE(g->Enabled);
  EXPECT_EQ(g->LayoutMode, 0);
  EXPECT_EQ(ids(g), (std::vector<int32_t>{0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(focused_id(g), 1) << "the current photo";

  // A medium pulled under the dialog closes it, and the browser still hears of it.
  key(kKeyEnter);
  ASSERT_NE(kit_modal_top(), nullptr);
  // The medium is marked absent before the event, so code that asks about it on hearing the event
  // already finds it gone. The dialog is modal here, so it has to pass the event on for the
  // browser to show its message.
  g_medium.present = 0;
  event(39);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_TRUE(browser()->MessageText->visible);
  EXPECT_EQ(g->CurrentPhoto, -1);
}

// The viewer's zoom row: the buttons follow the zoom level, which the first two buttons move.
int32_t g_zoom = -1;
int32_t zoom_get(XObject*) { return g_zoom; }
void zoom_set(XObject*, int32_t v) { g_zoom = v; }

TEST_F(PhotoView, TheZoomRowEnablesItsButtonsByLevelAndWritesTheLevelItMovesTo) {
  ASSERT_NE(open_photos(numbered(1)), nullptr) << out_;
  auto* f = static_cast<MultiMedia::OptionButtonsForm2*>(kit_new(&MultiMedia::OptionButtonsForm2Class, app()));
  ASSERT_NE(f, nullptr);
  kit_group_add(app(), f);
  // Object, getter and setter make up the property. Without it the row's moves would have nowhere
  // to go, as no viewer stands behind this form.
  f->ZoomRef = {f, zoom_get, zoom_set};
  SkinBin::ToolbarButton** b = f->Buttons;
  EXPECT_TRUE(b[0]->Enabled);
  EXPECT_FALSE(b[1]->Enabled) << "at Init the second and third are disabled";
  EXPECT_FALSE(b[2]->Enabled);
  EXPECT_EQ(f->focus, b[0]);
  struct Level {
    int32_t level;
    bool first, second, third;
  };
  // Levels outside 0 to 4 are held at the ends: 9 gives the buttons of level 4 and -3 those of
  // level 0. Zooming in ends at the deepest level, while the other two buttons need some zoom to
  // undo or to move within.
  for (const Level& l : {Level{1, true, true, true}, Level{4, false, true, true}, Level{9, false, true, true},
                         Level{2, true, true, true}, Level{0, true, false, false}, Level{-3, true, false, false}}) {
    f->SetZoomLevel(l.level);
    SCOPED_TRACE(l.level);
    EXPECT_EQ(f->ZoomLevel, std::clamp(l.level, 0, 4));
    EXPECT_EQ(b[0]->Enabled != 0, l.first);
    EXPECT_EQ(b[1]->Enabled != 0, l.second);
    EXPECT_EQ(b[2]->Enabled != 0, l.third);
  }
  // The last row of the table left the level at 0, so one press has to give 1. The marker is set
  // again first, which leaves the press as the source of the value found.
  g_zoom = -1;
  out_ = guitest::printed([&] {
    kit_raise(b[0]->OnActivate, b[0]);
    kit_pass();
  });
  EXPECT_EQ(f->ZoomLevel, 1);
  EXPECT_EQ(g_zoom, 1) << "written through the zoom property";
  EXPECT_TRUE(b[0]->RightArrow);
  EXPECT_TRUE(b[1]->LeftArrow);
  f->SetZoomLevel(4);
  EXPECT_EQ(f->focus, b[1]) << "at the deepest zoom the focus goes to zooming out";
  EXPECT_FALSE(b[1]->LeftArrow);
  kit_focus(f);
  // Left would normally go to the first button, but that one is disabled at level 4. The key still
  // has to count as handled, or it would travel on to the form's owner.
  EXPECT_EQ(kit_handle(f, key_of(kKeyLeft)), 1) << "the first disabled and the second focused: left is swallowed";
  EXPECT_EQ(f->focus, b[1]);
  out_ = guitest::printed([&] {
    kit_raise(b[1]->OnActivate, b[1]);
    kit_pass();
  });
  EXPECT_EQ(g_zoom, 3);
  // The form was added to the application by hand, so it is also taken out by hand before the
  // fixture ends.
  kit_group_remove(f);
}

// ---- The information floater ---------------------------------------------------------------------

// Photos with the Exif values exiftool writes into copies of testdata/jpeg
// beneath the board root, and what exiftool reads back from each.
struct ExifPhoto {
  const char* name;
  // Spliced into a shell command as it stands, so a value with a space, such as the date, needs
  // its own quotes inside the text.
  const char* tags;
};
// The two rows take opposite branches of the formatting: exposure below and above one second,
// plain flash and flash with red-eye reduction, automatic and manual mode, positive and negative
// bias, morning and afternoon. Their order fixes the photo ids 0 and 1.
constexpr ExifPhoto kExif[] = {
    {"fast.jpg",
     "-Make=Kova -Model=T1 -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -EXIF:Flash=1 -ExposureMode=0 "
     "-ExposureCompensation=0.7 \"-DateTimeOriginal=2021:06:07 00:05:09\""},
    {"slow.jpg",
     "-Make=Kova -ExposureTime=2.5 -EXIF:Flash=65 -ExposureMode=1 -ExposureCompensation=-0.3 "
     "\"-DateTimeOriginal=2021:12:31 12:30:00\""},
};

// Returns what the command prints. Its exit status is not passed on, so a command that fails shows
// up only through missing output or files; the callers compare the values they need.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

class PhotoInfoView : public PhotoView {
 protected:
  // The photos of kExif made beneath the board root, and Portrait_6 (orientation 6, 1800 x 1200).
  std::vector<Photo> exif_photos() {
    // Two names for one file: the host's path beneath the board root is for exiftool and the
    // shell, and the path from /data on is what the program under test opens.
    const std::string dir = std::string(bfs::root()) + "/data/pics";
    run("mkdir -p " + dir);
    // exiftool works on a copy beneath the board root only: the tree's fixture is never its input.
    run("cp " VYR_DATA_DIR "/jpeg/Landscape_1.jpg " + dir + "/source.jpg");
    std::vector<Photo> out;
    for (const ExifPhoto& e : kExif) {
      const std::string host = dir + "/" + e.name;
      // The old copy is removed first because exiftool does not write over an existing file with
      // -o. With -n the values are taken as numbers, so Flash=65 is stored as that code and not
      // looked up as a description.
      run("rm -f " + host + "; exiftool -q -n -o " + host + " " + e.tags + " " + dir + "/source.jpg");
      Photo p;
      p.file = std::string("/data/pics/") + e.name;
      p.size = 5000;
      out.push_back(p);
      hosts_.push_back(host);
    }
    run("cp " VYR_DATA_DIR "/jpeg/Portrait_6.jpg " + dir + "/turned.jpg");  // stored 1800 x 1200, orientation 6
    Photo turned;
    turned.file = "/data/pics/turned.jpg";
    // Size 0 marks the turned photo as not decoded, so no thumbnail is claimed for it; its real
    // size of 1800 x 1200 still comes from the header.
    turned.decoded_width = 0;
    turned.decoded_height = 0;
    out.push_back(turned);
    hosts_.push_back(dir + "/turned.jpg");
    return out;
  }
  static std::string exif(const std::string& host, const char* tag) {
    // -s3 prints the bare value without a tag name and -n keeps it a number, so the result can be
    // compared with "0.004" as it is once the line end is removed.
    std::string v = run("exiftool -n -s3 -" + std::string(tag) + " " + host);
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
  // Has the same index as the photo id, so hosts_[1] is the file behind photo 1.
  std::vector<std::string> hosts_;
};

TEST_F(PhotoInfoView, InfoOpensTheFloaterBesideTheCellWithTheExifValuesExiftoolReads) {
  ASSERT_NE(bfs::root(), nullptr);
  PhotoGrid* g = open_photos(exif_photos());
  ASSERT_NE(g, nullptr) << out_;
  {
    DdmPhotoRecord r{};
    // The probe is tried on its own first, so a broken file or heap is reported here and not as a
    // wrong line in the floater. Inside the lambda an ASSERT would leave only the lambda;
    // therefore an EXPECT is used and HasFailure ends the test.
    std::string said = guitest::printed([&] { EXPECT_EQ(TMW_GetPhotoInfo(0, &r), 0) << "the probe of " << hosts_[0]; });
    ASSERT_FALSE(HasFailure()) << said << " root " << bfs::root();
  }
  // These lines check the fixture and not the GUI: exiftool must read back what it was told to
  // write before the floater's text is measured against it.
  ASSERT_EQ(exif(hosts_[0], "ExposureTime"), "0.004");
  ASSERT_EQ(exif(hosts_[0], "ExposureCompensation"), "0.7");
  ASSERT_EQ(exif(hosts_[1], "ExposureTime"), "2.5");
  ASSERT_EQ(exif(hosts_[1], "ExposureCompensation"), "-0.3");
  ASSERT_EQ(exif(hosts_[0], "EXIF:Flash"), "1");
  ASSERT_EQ(exif(hosts_[1], "EXIF:Flash"), "65");
  ASSERT_EQ(exif(hosts_[0], "ISO"), "200");
  key(kKeyInfo);
  MultiMedia::PhotoInfoFloater* f = g->InfoFloater;
  ASSERT_NE(f, nullptr) << out_;
  EXPECT_EQ(kit_view_width(f), 279);
  EXPECT_EQ(kit_view_height(f), 360) << "the text never resizes it";
  const KitRect pic = g->CellRect(0, 0);
  const int32_t m = f->Margin;
  // The distance is half the gap of 34 between two cells, 17 pixels. The floater's own margin is
  // taken off again, so its visible edge and not its bounds stands in the middle of the gap.
  EXPECT_EQ(f->bounds.x1, pic.x2 + 34 / 2 - m) << "right of the cell in the left half";
  EXPECT_EQ(f->bounds.y1, 42 - m);
  std::vector<std::string> l = lines_of(f);
  ASSERT_GE(l.size(), 10u) << ascii(f->Text);
  EXPECT_EQ(l[0], "1 of 3");
  EXPECT_EQ(l[1], "Date: 6/7/2021");
  EXPECT_EQ(l[2], "File: /pics/fast.jpg");
  EXPECT_EQ(l[3], "Camera: Kova T1");
  EXPECT_EQ(l[4], "Dimensions: 1800 x 1200");
  // 5000 / 1024 is 4.88, cut off to whole kilobytes.
  EXPECT_EQ(l[5], "Size: 4 KB");
  // An exposure below one second is shown as a fraction: 1 / 0.004 = 250. The 2.5 seconds of the
  // second photo stay a decimal number, and without an FNumber tag the aperture part is dropped.
  EXPECT_EQ(l[6], "Exposure: 1/250, f/2.8");
  EXPECT_EQ(l[7], "ISO: 200");
  EXPECT_EQ(l[8], "Flash: Fired");
  EXPECT_EQ(l[9], "Exposure mode: Auto");
  EXPECT_EQ(l[10], "Exposure bias: +0.7");
  EXPECT_EQ(ascii(g->Info->TimeText), "12:05:09 AM") << "hour 0 shows as 12";

  key(kKeyRight);  // the floater follows the focus
  ASSERT_EQ(g->InfoFloater, f);
  l = lines_of(f);
  ASSERT_GE(l.size(), 11u);
  EXPECT_EQ(l[0], "2 of 3");
  EXPECT_EQ(l[3], "Camera: Kova ");
  EXPECT_EQ(l[6], "Exposure: 2.5");
  // 65 is 64 + 1: in the Exif flash value the lowest bit says the flash fired and the bit of value
  // 64 says red-eye reduction was on.
  EXPECT_EQ(l[8], "Flash: Fired, red-eye reduction");
  EXPECT_EQ(l[9], "Exposure mode: Manual");
  EXPECT_EQ(l[10], "Exposure bias: -0.3");
  EXPECT_EQ(ascii(g->Info->TimeText), "12:30:00 PM");

  key(kKeyRight);
  EXPECT_EQ(g->Info->Orientation, 6);
  EXPECT_EQ(g->Info->Width, 1800);
  // The stored width and height stay as they are in the file; only the shape takes the orientation
  // into account. 1800 x 1200 with orientation 6 is seen as 1200 x 1800.
  EXPECT_EQ(g->Info->Shape, 2) << "a wide photo turned a quarter is taller than wide";
  l = lines_of(f);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[3], "Camera:  ") << "no Exif block: the labels alone (label, spacer, no model)";

  // Stops 100 ms short of the 20 s, and the 300 ms below go past them. No key may come in between,
  // since the floater's time would no longer be measured from the last one.
  wait(19900);
  EXPECT_EQ(g->InfoFloater, f) << "still open before 20 s";
  wait(300);
  EXPECT_EQ(g->InfoFloater, nullptr) << "closed itself after 20 s";
  EXPECT_EQ(dump_line("MultiMedia::PhotoInfoFloater"), "") << "and left the grid";
}

TEST(PhotoInfoRecord, TheClockTextsAndTheShapeTable) {
  // This test uses no fixture, so it chooses the language, empties `g_photos` and shuts the kit
  // down itself.
  kit_set_language(0);
  struct Case {
    int hour;
    const char* text;
  };
  // The four hours are the edges of the 12-hour clock: 0 and 12 both show as 12 but with AM and
  // PM, 11 is the last morning hour, and 23 - 12 = 11 the last one of the day.
  for (const Case& c :
       {Case{0, "12:07:03 AM"}, Case{11, "11:07:03 AM"}, Case{12, "12:07:03 PM"}, Case{23, "11:07:03 PM"}}) {
    g_photos = {};
    Photo p;
    p.path = "/mnt/usb1/a/b.jpg";
    p.date.tm_hour = c.hour;
    p.date.tm_min = 7;
    p.date.tm_sec = 3;
    p.date.tm_mon = 0;
    p.date.tm_mday = 9;
    // Counted from 1900, so 5 is the year 1905. A two-digit display would give 05, which is why
    // such an early year is used.
    p.date.tm_year = 5;
    g_photos.photos.push_back(p);
    auto* info = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
    // The object has no owner, so it is registered as a root for as long as the case needs it;
    // each registration is matched by a removal at the end.
    kit_add_root(info);
    info->Load(0);
    EXPECT_EQ(ascii(info->TimeText), c.text);
    EXPECT_EQ(ascii(info->DateText), "1/9/1905") << "the year always four digits";
    EXPECT_EQ(ascii(info->DisplayPath), "/a/b.jpg") << "past \"/mnt/\", from the next '/': the path on the medium";
    kit_remove_root(info);
  }
  auto* failed = static_cast<MultiMedia::PhotoInfo*>(kit_new(&MultiMedia::PhotoInfoClass, nullptr));
  kit_add_root(failed);
  // The model still holds the one photo of the last case, so id 42 is outside the list and the
  // query returns an error.
  failed->Load(42);
  EXPECT_EQ(ascii(failed->DisplayPath), "Photo 42") << "a failed query: the default path text";
  EXPECT_EQ(ascii(failed->DateText), "0/0/0000");
  EXPECT_EQ(failed->Shape, 0);
  kit_remove_root(failed);
  // clang-format off
  struct Shape { int w, h, orientation, shape; };
  // 1 is wider than high, 2 higher than wide, 0 square or without a size. Orientations 6 and 8
  // turn by a quarter and so swap the sides: 4 x 3 with 6 becomes 3 x 4, shape 2. A square stays 0
  // however it is turned.
  for (const Shape& s : {Shape{4, 3, 1, 1}, Shape{3, 4, 1, 2}, Shape{4, 3, 6, 2}, Shape{3, 4, 8, 1},
                         Shape{5, 5, 6, 0}, Shape{0, 0, 1, 0}}) {
    EXPECT_EQ(PhotoInfo::ShapeOf(s.w, s.h, s.orientation), s.shape) << s.w << "x" << s.h << " o" << s.orientation;
  }
  // clang-format on
  g_photos = {};
  kit_shutdown();
}

// ---- The pop-ups and the settings ----------------------------------------------------------------

TEST_F(PhotoView, TheOrderPopUpWritesTheLowHalfOfItsButtonAndKeepsTheThumbnailSize) {
  PhotoGrid* g = open_photos(numbered(4), "[PhotoOrder]=<2>\n", false, 2);
  ASSERT_NE(g, nullptr) << out_;
  MultiMedia::PhotoPanel* p = panel();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ascii(p->OrderButton->Caption), "Date, oldest first");
  // The buttons are taken in their order, and each round starts from the value the round before
  // stored. The first round starts from 2, so every choice differs from the stored order and has
  // to send exactly one new one.
  for (int32_t button = 0; button < 5; ++button) {
    out_ = guitest::printed([&] {
      kit_raise(p->OrderButton->OnActivate, p->OrderButton);
      kit_pass();
    });
    auto* d = kit_as<MultiMedia::DisplayOrderPopup>(kit_modal_top(), MultiMedia::DisplayOrderPopupClass);
    ASSERT_NE(d, nullptr) << out_;
    EXPECT_EQ(d->bounds.x1, (960 - 220) / 2);
    const int32_t stored = MediaSettingsClass::GetPhotoOrder(MediaSettingsClass::Get()) & 0xFFFF;
    // The buttons do not stand in the order of the values: the value 4 is at the top and the
    // others follow one place further down. The stored 2 from the settings line is therefore on
    // button 3.
    EXPECT_EQ(d->focus, d->Buttons[stored == 4 ? 0 : stored + 1]) << "the stored order focused";
    // Five ups reach the first button from wherever the stored order put the focus, since there
    // are five buttons and up does not wrap. The downs then count from a known place.
    for (int32_t k = 0; k < 5; ++k) key(kKeyUp);
    for (int32_t k = 0; k < button; ++k) key(kKeyDown);
    g_photos.calls.clear();
    key(kKeyEnter);
    EXPECT_EQ(kit_modal_top(), nullptr);
    const int32_t order = MediaSettingsClass::GetPhotoOrder(MediaSettingsClass::Get());
    EXPECT_EQ(order & 0xFFFF, kDisplayOrderValues[button]) << "button " << button;
    EXPECT_EQ(order >> 16, 2) << "the thumbnail size kept";
    EXPECT_EQ(g_photos.count("order " + std::to_string(kDisplayOrderValues[button])), 1u) << "the grid re-sorted once";
  }
  EXPECT_EQ(ascii(p->OrderButton->Caption), "Date, newest first");
  // The stored order again: nothing written, nobody notified.
  out_ = guitest::printed([&] {
    kit_raise(p->OrderButton->OnActivate, p->OrderButton);
    kit_pass();
  });
  ASSERT_NE(kit_modal_top(), nullptr);
  g_photos.calls.clear();
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_TRUE(g_photos.calls.empty()) << "no order sent again";
}

// Both stored values are ones the pop-ups do not offer. The captions, the pop-ups' first focus and
// the writing of a proper value are all followed from that state, first for the transition and
// then for the speed.
TEST_F(PhotoView, TheSettingsDialogKeepsDownInItsColumnsRestartsItsTimeoutAndItsPopUpsFollowTheRecord) {
  PhotoGrid* g = open_photos(numbered(2), "[SlideshowTransition]=<7>\n[SlideshowSpeed]=<odd>\n");
  ASSERT_NE(g, nullptr) << out_;
  MultiMedia::PhotoPanel* p = panel();
  out_ = guitest::printed([&] {
    kit_raise(p->SettingsButton->OnActivate, p->SettingsButton);
    kit_pass();
  });
  auto* d = kit_as<MultiMedia::PhotoSettings>(kit_modal_top(), MultiMedia::PhotoSettingsClass);
  ASSERT_NE(d, nullptr) << out_;
  EXPECT_EQ(ascii(d->Buttons->TransitionButton->Caption), "None") << "7: the no-transition caption";
  EXPECT_EQ(ascii(d->Buttons->SpeedButton->Caption), "Short") << "an unknown interval leaves the caption";
  EXPECT_EQ(d->Buttons->TransitionLabel->Colour, 0xFFFFFFFFu) << "activated";
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyLeft);  // from the button column to the check boxes
  ASSERT_EQ(d->focus, d->Checkboxes);
  // One more down than there are check boxes, so the last press meets the lower end of the column
  // whichever box had the focus.
  keys({kKeyDown, kKeyDown, kKeyDown, kKeyDown});
  EXPECT_EQ(d->Checkboxes->focus, d->Checkboxes->MusicCheck);
  EXPECT_EQ(d->focus, d->Checkboxes) << "down on the music check stays in the dialog";
  // The clock is manual, so a restarted timer only gets a later due time if the clock moved in
  // between; without the wait a restart could not be told from none.
  const uint64_t due = d->InactivityTimer->due_ns;
  wait(1000);
  key(kKeyUp);
  EXPECT_GT(d->InactivityTimer->due_ns, due) << "a handled key restarts the time-out";
  EXPECT_EQ(d->Checkboxes->focus, d->Checkboxes->ShuffleCheck);
  // The settings text does not name the shuffle value, so it is read first and the toggle checked
  // against it, whatever the default is.
  const uint8_t shuffle = MediaSettingsClass::GetSlideshowShuffle(MediaSettingsClass::Get());
  EXPECT_EQ(d->Checkboxes->ShuffleCheck->Checked, shuffle) << "the check box mirrors the record";
  key(kKeyEnter);  // the shuffle check: toggled and stored
  EXPECT_EQ(MediaSettingsClass::GetSlideshowShuffle(MediaSettingsClass::Get()), shuffle ? 0 : 1);
  // Every handled key and every change counts as activity: the time-out starts over.
  for (uint16_t k : {kKeyUp, kKeyUp, kKeyDown, kKeyEnter, kKeyDown}) {
    const uint64_t before = d->InactivityTimer->due_ns;
    wait(500);
    key(k);
    EXPECT_GT(d->InactivityTimer->due_ns, before) << "key " << k;
  }
  EXPECT_EQ(d->Checkboxes->focus, d->Checkboxes->MusicCheck);
  key(kKeyUp);

  // The transition pop-up on a stored 7 focuses no button.
  key(kKeyRight);
  ASSERT_EQ(d->focus, d->Buttons);
  key(kKeyDown);
  ASSERT_EQ(d->Buttons->focus, d->Buttons->TransitionButton);
  key(kKeyEnter);
  auto* t = kit_as<MultiMedia::TransitionStylePopup>(kit_modal_top(), MultiMedia::TransitionStylePopupClass);
  ASSERT_NE(t, nullptr) << out_;
  EXPECT_EQ(t->focus, nullptr) << "a transition out of range focuses nothing";
  out_ = guitest::printed([&] {
    // No button has the focus, so the choice is made by raising the button itself; its index, 3,
    // is the value that is stored.
    kit_raise(t->Buttons[3]->OnActivate, t->Buttons[3]);
    kit_pass();
  });
  EXPECT_EQ(MediaSettingsClass::GetSlideshowTransition(MediaSettingsClass::Get()), 3);
  EXPECT_EQ(kit_modal_top(), d);
  EXPECT_EQ(ascii(d->Buttons->TransitionButton->Caption), "Slide");
  // The speed pop-up on an unknown interval opens on its first button; the second writes the long text.
  ASSERT_EQ(d->focus, d->Buttons);
  ASSERT_EQ(d->Buttons->focus, d->Buttons->TransitionButton);
  EXPECT_EQ(key(kKeyUp), 1);
  ASSERT_EQ(d->Buttons->focus, d->Buttons->SpeedButton) << out_;
  key(kKeyEnter);
  auto* s = kit_as<MultiMedia::SlideshowSpeedPopup>(kit_modal_top(), MultiMedia::SlideshowSpeedPopupClass);
  ASSERT_NE(s, nullptr) << out_ << kit_dump();
  EXPECT_EQ(s->focus, s->Buttons[0]);
  key(kKeyDown);
  ASSERT_EQ(s->focus, s->Buttons[1]);
  // Only a focus gain restarts the time-out and picks the button: a loss leaves both.
  const uint64_t speed_due = s->InactivityTimer->due_ns;
  wait(500);
  // Called directly with 0, a loss of focus, after the clock moved. A handler that ignored the
  // argument would move the due time and put the focus back on the first button, because the
  // stored interval is still the unknown one.
  MultiMedia::SlideshowSpeedPopup::OnFocusChanged(s, 0);
  EXPECT_EQ(s->InactivityTimer->due_ns, speed_due) << "a focus loss restarts nothing";
  EXPECT_EQ(s->focus, s->Buttons[1]) << "a focus loss moves no button";
  key(kKeyEnter);
  EXPECT_EQ(ascii(MediaSettingsClass::GetSlideshowSpeed(MediaSettingsClass::Get())), "long");
  EXPECT_EQ(ascii(d->Buttons->SpeedButton->Caption), "Long");
  // The medium pulled: the dialog closes and the browser still hears of it.
  g_medium.present = 0;
  event(39);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_TRUE(browser()->MessageText->visible) << "the browser received the removal";
}

TEST_F(PhotoView, InAMenuPageTheColumnsLetTheFocusLeaveAndRestartThePagesTimer) {
  ASSERT_NE(open_photos(numbered(1)), nullptr);
  auto* page = static_cast<SkinBin::Menu*>(kit_new(&SkinBin::MenuClass, nullptr));
  ASSERT_NE(page, nullptr);
  // The page is kept as a root object and is not put into the application's group. Keys sent
  // through the application would not reach it, so the events below are handed to the check boxes
  // directly.
  kit_add_root(page);
  // Created with the page as owner. The same columns also stand in the settings dialog, and the
  // down arrow on the last check box and the timer they restart depend on which of the two owns
  // them.
  auto* checks = static_cast<MultiMedia::SettingsCheckboxes*>(kit_new(&MultiMedia::SettingsCheckboxesClass, page));
  auto* buttons = static_cast<MultiMedia::SettingsButtons*>(kit_new(&MultiMedia::SettingsButtonsClass, page));
  kit_group_add(page, checks);
  kit_group_add(page, buttons);
  EXPECT_FALSE(checks->MusicCheck->DownArrow);
  EXPECT_FALSE(buttons->TransitionButton->Enabled) << "disabled until activated";
  EXPECT_EQ(buttons->TransitionLabel->Colour, MultiMedia::kGreyLabel);
  checks->Activate();
  buttons->Activate();
  out_ = guitest::printed([] { kit_pass(); });
  EXPECT_TRUE(checks->MusicCheck->DownArrow) << "the menu moves the focus out";
  for (SkinBin::CheckBox* b : {checks->RepeatCheck, checks->ShuffleCheck, checks->MusicCheck})
    EXPECT_TRUE(b->LeftArrow);
  EXPECT_TRUE(buttons->SpeedButton->UpArrow);
  EXPECT_TRUE(buttons->TransitionButton->Enabled);
  // Down on the music check goes to the page, which takes the focus out of the column.
  kit_group_focus(page, checks);
  kit_group_focus(checks, checks->MusicCheck);
  kit_focus(checks->MusicCheck);
  const uint64_t due = page->InactivityTimer->due_ns;
  wait(500);
  out_ = guitest::printed([&] {
    kit_handle(checks->MusicCheck, key_of(kKeyDown));
    kit_pass();
  });
  EXPECT_NE(page->focus, checks) << "in a menu page down leaves the column";
  // A handled key in the column restarts the page's timer.
  kit_group_focus(page, checks);
  kit_group_focus(checks, checks->ShuffleCheck);
  wait(500);
  out_ = guitest::printed([&] {
    kit_handle(checks->ShuffleCheck, key_of(kKeyUp));
    kit_pass();
  });
  EXPECT_EQ(checks->focus, checks->RepeatCheck);
  EXPECT_NE(page->InactivityTimer->due_ns, due) << "the menu page's time-out started over";
}

// ---- The full-screen viewer, its edit dialog and the pan form --------------------------------------

constexpr uint32_t kPhotoRendered = 42, kPhotoDone = 43, kPhotoUpdate = 52;

using MultiMedia::FullScreenViewer;

class Viewer : public PhotoView {
 protected:
  // The browser on `n` photos (those in `left_out` left out of slide shows) with the slide-show settings, then
  // the viewer opened on the grid's first photo, as a slide show when `show`.
  FullScreenViewer* open_viewer(int32_t n, bool show, const std::string& settings, std::vector<int32_t> left_out = {}) {
    std::vector<Photo> photos = numbered(n);
    // Set in the list before it goes into the model, so the viewer finds the left-out photos from
    // its first neighbour query on.
    for (int32_t id : left_out) photos[static_cast<size_t>(id)].left_out = 1;
    if (!open_photos(photos, settings)) return nullptr;
    // Drops the grid's renders and queries, so the log starts with what the viewer itself asks for
    // when it opens.
    g_photos.calls.clear();
    out_ = guitest::printed([&] {
      browser()->OpenViewer(show ? 1 : 0);
      kit_pass();
    });
    return viewer();
  }
  // Goes through the application's pointer each time, so it gives null once the viewer has closed.
  FullScreenViewer* viewer() const { return app() ? FullScreenViewer::Of(app()->fullScreenViewer) : nullptr; }
  // The middleware's photo-rendered event for `id`.
  void rendered(int32_t id, uint32_t status = 0) {
    // Success and failure are different events: a finished photo is reported with its id alone,
    // and one that failed carries the status as a third word. With the default status a test
    // reports success.
    if (status == 0) {
      event(kPhotoDone, {0, static_cast<uint32_t>(id)});
    } else {
      event(kPhotoRendered, {0, static_cast<uint32_t>(id), status});
    }
  }
  // The photos TMW_RenderPhoto was asked for since the calls were last cleared.
  static std::vector<int32_t> renders() {
    std::vector<int32_t> out;
    for (const std::string& c : g_photos.calls) {
      // "photo 0 " is 8 characters long, and what follows is the id. Only window 0 is taken, and
      // the texts for a turned photo begin differently.
      if (c.rfind("photo 0 ", 0) == 0) out.push_back(std::stoi(c.substr(8)));
    }
    return out;
  }
  static size_t count_prefix(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : g_photos.calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }
};

// Shuffle and repeat are switched off by name, so the order of the photos and the end of the show
// do not depend on the defaults of the settings.
const std::string kShort = "[SlideshowSpeed]=<short>\n[SlideshowShuffle]=<false>\n[SlideshowRepeat]=<false>\n";

TEST_F(Viewer, ASlideShowAtTheShortSpeedArmsFiveSecondsPerRenderSkipsTheLeftOutPhotoAndExitsToTheLastPosition) {
  FullScreenViewer* v = open_viewer(5, true, kShort, {2});
  ASSERT_NE(v, nullptr) << out_;
  EXPECT_TRUE(v->SlideShowOn);
  EXPECT_EQ(renders(), std::vector<int32_t>{0}) << "the show starts on the browser's photo";
  EXPECT_FALSE(v->SlideTimer->enabled) << "the timer waits for the render";
  const std::vector<int32_t> expected = {0, 1, 3, 4};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Reporting the render is what starts the interval, so a slow decode does not shorten the time
    // a photo is on screen. Without this event the show would stand still on the photo.
    rendered(expected[i]);
    EXPECT_EQ(v->CurrentPhoto, expected[i]);
    ASSERT_TRUE(v->SlideTimer->enabled) << "the render of " << expected[i] << " arms the slide timer";
    EXPECT_EQ(v->SlideTimer->begin, 5000);
    g_photos.calls.clear();
    // 4900 and then 200 ms bracket the interval: nothing may be requested at 4.9 s, and the next
    // photo must be at 5.1 s.
    wait(4900);
    EXPECT_TRUE(renders().empty()) << "nothing before 5000 ms";
    wait(200);
    // After photo 4 there is no next one. The loop's last wait is the one that ends the show, so
    // the checks below look at the closed viewer.
    if (i + 1 < expected.size()) {
      EXPECT_EQ(renders(), std::vector<int32_t>{expected[i + 1]}) << "after " << expected[i];
    }
  }
  EXPECT_EQ(app()->fullScreenViewer, nullptr) << "without repeat the viewer exits after the last photo";
  EXPECT_EQ(count_prefix("stop"), 2u) << "the end of the show stops the render, and so does the exit";
  EXPECT_TRUE(browser()->visible);
  EXPECT_EQ(browser()->Position, 4) << "the browser is back on the last photo shown";
  auto* g = kit_as<PhotoGrid>(browser()->Content, MultiMedia::PhotoGridClass);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->CurrentPhoto, 4);
}

TEST_F(Viewer, AShuffledShowWithRepeatShufflesAgainAfterEveryPhotoWasShown) {
  FullScreenViewer* v =
      open_viewer(5, true, "[SlideshowSpeed]=<long>\n[SlideshowShuffle]=<true>\n[SlideshowRepeat]=<true>\n");
  ASSERT_NE(v, nullptr) << out_;
  EXPECT_EQ(g_photos.shuffles, 1) << "a shuffled show shuffles at its start";
  std::vector<int32_t> shown;
  for (int32_t step = 0; step < 5; ++step) {
    ASSERT_EQ(renders().size(), 1u) << "step " << step;
    const int32_t id = renders()[0];
    shown.push_back(id);
    // Emptied before the render is reported, so the next round finds exactly the one request made
    // by the slide timer.
    g_photos.calls.clear();
    rendered(id);
    EXPECT_EQ(v->SlideTimer->begin, 10000);
    wait(10100);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{4, 3, 2, 1, 0})) << "the random order after one shuffle";
  // The second shuffle reverses 4, 3, 2, 1, 0 back to 0, 1, 2, 3, 4, so the new round begins with
  // photo 0, which was also the last one shown.
  EXPECT_EQ(g_photos.shuffles, 2) << "after 5 photos the list is shuffled again";
  EXPECT_EQ(renders(), std::vector<int32_t>{0}) << "and the show starts from its first photo";
  EXPECT_NE(app()->fullScreenViewer, nullptr) << "with repeat the show goes on";
}

TEST_F(Viewer, AShuffledShowWithRepeatAndALeftOutPhotoShufflesAgainAtTheEndOfTheOrderInsteadOfEnding) {
  FullScreenViewer* v =
      open_viewer(5, true, "[SlideshowSpeed]=<long>\n[SlideshowShuffle]=<true>\n[SlideshowRepeat]=<true>\n", {2});
  ASSERT_NE(v, nullptr) << out_;
  std::vector<int32_t> shown;
  // Four rounds and not five, since photo 2 is passed over. This show can only end by running out
  // of the order, not by counting up to the length of the list.
  for (int32_t step = 0; step < 4; ++step) {
    ASSERT_EQ(renders().size(), 1u) << "step " << step;
    const int32_t id = renders()[0];
    shown.push_back(id);
    g_photos.calls.clear();
    rendered(id);
    wait(10100);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{4, 3, 1, 0})) << "the shuffled order past the left-out photo";
  // Four photos shown of five: the count never reaches the list's, yet with repeat the show goes on.
  EXPECT_NE(app()->fullScreenViewer, nullptr) << "with repeat the show does not end";
  EXPECT_EQ(g_photos.shuffles, 2) << "the end of the shuffled order shuffles again";
  EXPECT_EQ(renders(), std::vector<int32_t>{0}) << "and the show starts from the new order's first photo";
  // The count starts over with the new order; a remainder of four would bring the next shuffle
  // after a single photo.
  EXPECT_EQ(v->ShownCount, 0);
  EXPECT_TRUE(v->SlideShowOn);
}

TEST_F(Viewer, PhotosViewedBeforeAShuffledShowWithRepeatDoNotCountTowardsItsReshuffle) {
  FullScreenViewer* v =
      open_viewer(5, false, "[SlideshowSpeed]=<long>\n[SlideshowShuffle]=<true>\n[SlideshowRepeat]=<true>\n");
  ASSERT_NE(v, nullptr) << out_;
  // Two photos are shown before the show starts. Were they counted in, 2 + 3 would reach 5 and the
  // list would be shuffled after three photos of the show, with 1 and 0 not shown.
  rendered(0);
  key(kKeyNext);
  rendered(1);
  EXPECT_EQ(v->ShownCount, 2) << "two photos viewed one by one";
  g_photos.calls.clear();
  key(kKeyPlay);
  EXPECT_EQ(g_photos.shuffles, 1) << "the show shuffles at its start";
  EXPECT_EQ(v->ShownCount, 0) << "the count of photos shown since that shuffle";
  std::vector<int32_t> shown;
  for (int32_t step = 0; step < 5; ++step) {
    ASSERT_EQ(renders().size(), 1u) << "step " << step;
    const int32_t id = renders()[0];
    shown.push_back(id);
    g_photos.calls.clear();
    rendered(id);
    wait(10100);
  }
  EXPECT_EQ(shown, (std::vector<int32_t>{4, 3, 2, 1, 0})) << "every photo of the order before the next shuffle";
  EXPECT_EQ(g_photos.shuffles, 2);
}

TEST_F(Viewer, NextWhileAPhotoDecodesCountsFromThatPhotoAndTheKeysWrapAtBothEnds) {
  FullScreenViewer* v = open_viewer(5, false, kShort);
  ASSERT_NE(v, nullptr) << out_;
  EXPECT_EQ(renders(), std::vector<int32_t>{0});
  rendered(0);
  // Below 100 percent the decode counts as running. The value is set before the key, as the viewer
  // asks for it once the next photo has been requested.
  g_photos.percent = 40;  // the next photo stays in decoding
  g_photos.calls.clear();
  key(kKeyNext);
  EXPECT_TRUE(v->DecodeTimer->enabled) << "the decode poll runs every 500 ms";
  // Photo 1 has been requested but not reported, so the screen still has 0. The second key must
  // give 2; counting from the screen it would ask for 1 again.
  key(kKeyRight);
  EXPECT_EQ(renders(), (std::vector<int32_t>{1, 2})) << "the second key counts from the photo in decoding";
  EXPECT_EQ(v->CurrentPhoto, 0) << "the screen still shows the first";
  g_photos.percent = 100;
  // 600 ms cover one poll of 500 ms, and that poll finds the 100 percent.
  wait(600);
  EXPECT_FALSE(v->DecodeTimer->enabled) << "the poll ends at 100 percent";
  rendered(2);
  EXPECT_EQ(v->CurrentPhoto, 2);
  // The two keys lead from 2 over 3 to 4, and only the last is reported as rendered, which is
  // enough to make it the current photo.
  keys({kKeyNext, kKeyNext});
  rendered(4);
  g_photos.calls.clear();
  key(kKeyNext);
  EXPECT_EQ(renders(), std::vector<int32_t>{0}) << "next on the last wraps to the first";
  rendered(0);
  g_photos.calls.clear();
  key(kKeyLeft);
  EXPECT_EQ(renders(), std::vector<int32_t>{4}) << "previous on the first wraps to the last";
}

TEST_F(Viewer, PlayDuringTheShowNeitherRestartsItNorShowsAnIconAndPauseKeepsItsIconUntilPlay) {
  FullScreenViewer* v = open_viewer(5, true, kShort);
  ASSERT_NE(v, nullptr) << out_;
  rendered(0);
  g_photos.calls.clear();
  key(kKeyPlay);
  EXPECT_TRUE(g_photos.calls.empty()) << "no render, no shuffle";
  EXPECT_EQ(v->TransportIndicator, nullptr) << "no play icon";
  EXPECT_TRUE(v->SlideTimer->enabled) << "the show's timer runs on";
  key(kKeyPause);
  ASSERT_NE(v->TransportIndicator, nullptr);
  EXPECT_EQ(v->TransportIndicator->IconBitmap, &kMediaIconPause);
  EXPECT_EQ(kit_view_screen(v->TransportIndicator).x1, 91);
  EXPECT_EQ(kit_view_screen(v->TransportIndicator).y1, 19);
  EXPECT_FALSE(v->SlideShowOn);
  EXPECT_EQ(count_prefix("stop"), 1u) << "pause stops the render";
  // Longer than the slide interval and longer than the 5 s after which the play icon goes, so both
  // the standing show and the staying icon are seen.
  wait(12000);
  ASSERT_NE(v->TransportIndicator, nullptr) << "the pause icon stays";
  EXPECT_TRUE(v->TransportIndicator->visible);
  EXPECT_TRUE(renders().empty()) << "the show stood still";
  key(kKeyPlay);
  ASSERT_NE(v->TransportIndicator, nullptr);
  EXPECT_EQ(v->TransportIndicator->IconBitmap, &kMediaIconPlay);
  EXPECT_TRUE(v->SlideShowOn);
  // The render of photo 1 is not reported in this test, so the slide timer does not start again
  // and the wait below only concerns the icon.
  EXPECT_EQ(renders(), std::vector<int32_t>{1}) << "play goes on from the photo on screen";
  wait(5100);
  EXPECT_EQ(v->TransportIndicator, nullptr) << "the play icon hides after 5 s";
}

TEST_F(Viewer, APhotoThatFailsToDecodeShowsTheErrorBoxAndTheShowGoesOnAtOnce) {
  FullScreenViewer* v = open_viewer(5, true, kShort);
  ASSERT_NE(v, nullptr) << out_;
  rendered(0);
  wait(5100);
  ASSERT_EQ(renders().back(), 1);
  g_photos.calls.clear();
  // A status other than 0 is a failed photo. The show does not wait out the interval for it but
  // requests the next at once, while the box stays until a photo succeeds.
  rendered(1, 23);
  ASSERT_NE(v->ErrorBox, nullptr);
  EXPECT_EQ(v->ErrorBox->bounds.x1, 150);
  EXPECT_EQ(v->ErrorBox->bounds.y1, 140);
  EXPECT_EQ(v->ErrorBox->bounds.x2, 810);
  EXPECT_EQ(v->ErrorBox->bounds.y2, 200);
  EXPECT_NE(ascii(v->ErrorBox->PathLine->String).find("p1.jpg"), std::string::npos)
      << ascii(v->ErrorBox->PathLine->String);
  EXPECT_EQ(renders(), std::vector<int32_t>{2}) << "the show moves on at once";
  rendered(2);
  EXPECT_EQ(v->ErrorBox, nullptr) << "a successful render removes the box";
  g_photos.calls.clear();
  // 24 reports a decode that was stopped and not one that failed. Treating it like an error would
  // make the show skip a photo each time a render is stopped.
  rendered(3, 24);
  EXPECT_TRUE(renders().empty()) << "a stopped decode is ignored";
}

TEST_F(Viewer, TheEditDialogZoomsOnceALevelAndTheMoveButtonOpensThePanForm) {
  FullScreenViewer* v = open_viewer(5, false, kShort);
  ASSERT_NE(v, nullptr) << out_;
  // Offsets that are not 0 are stored before the photo is reported, so it can be seen that zooming
  // passes them on and does not put the photo back to its middle.
  g_photos.zoom[0] = {0, 3, -2};
  rendered(0);
  key(kKeyEnter);
  MultiMedia::ModifyPhotoInFullScreen* d = v->EditDialog;
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kit_modal_top(), d);
  EXPECT_EQ(d->bounds.x2, 928);
  EXPECT_EQ(d->bounds.y1, 90);
  g_photos.calls.clear();
  out_ = guitest::printed([&] { OptionButtonsForm2::OnZoomButton(d->Options2, d->Options2->Buttons[0]); });
  // Read as window 0, photo 0, level 1, offsets 3 and -2. The query has to come first, because the
  // zoom call sends level and offsets together and would otherwise overwrite the offsets.
  EXPECT_EQ(g_photos.calls, (std::vector<std::string>{"zoom query 0", "zoom 0 0 1 3 -2"}))
      << "zoom level 1 keeping the stored offsets";
  EXPECT_TRUE(v->ZoomIndicator->visible);
  g_photos.calls.clear();
  ModifyPhotoInFullScreen::SetZoomLevel(d, 1);
  EXPECT_TRUE(g_photos.calls.empty()) << "the same level again calls nothing";

  out_ = guitest::printed([&] {
    ModifyPhotoInFullScreen::OnInfo(d, nullptr);
    kit_pass();
  });
  ASSERT_NE(v->InfoFloater, nullptr);
  // Set before the move button, since the pan form asks for the open directions as it appears. Two
  // are open and two closed, so arrows and keys can be checked both ways.
  g_photos.directions = MultiMedia::kPanRight | MultiMedia::kPanDown;
  g_photos.calls.clear();
  out_ = guitest::printed([&] {
    ModifyPhotoInFullScreen::OnMove(d, nullptr);
    kit_pass();
  });
  EXPECT_EQ(v->EditDialog, nullptr) << "the dialog closed";
  EXPECT_EQ(v->InfoFloater, nullptr) << "and the floater";
  auto* pan = kit_as<MultiMedia::PanScan>(kit_modal_top(), MultiMedia::PanScanClass);
  ASSERT_NE(pan, nullptr) << "the pan form is the modal group";
  EXPECT_EQ(pan->parent, v);
  EXPECT_EQ(pan->ZoomLevel, 1);
  EXPECT_EQ(pan->PhotoId, 0);
  EXPECT_TRUE(pan->CanPanRight && pan->CanPanDown);
  EXPECT_FALSE(pan->CanPanLeft || pan->CanPanUp);
  EXPECT_TRUE(pan->RightArrow->visible && pan->DownArrow->visible);
  EXPECT_FALSE(pan->LeftArrow->visible || pan->UpArrow->visible);
  EXPECT_EQ(pan->HelpText->bounds.y1, 437);

  g_photos.calls.clear();
  keys({kKeyLeft, kKeyUp});
  EXPECT_TRUE(g_photos.calls.empty()) << "arrows towards an edge call nothing";
  key(kKeyRight);
  key(kKeyDown);
  // Each step reads the stored offsets, changes one of them by 1 and writes all back: (3, -2)
  // becomes (4, -2) with right and (4, -3) with down.
  EXPECT_EQ(g_photos.calls,
            (std::vector<std::string>{"zoom query 0", "zoom 0 0 1 4 -2", "zoom query 0", "zoom 0 0 1 4 -3"}))
      << "one step each: x right +1, y down -1";
  // The last word replaces the set of open directions, so right and down close in the same moment
  // as left opens.
  event(kPhotoUpdate, {0, 0, 1, MultiMedia::kPanLeft});
  EXPECT_TRUE(pan->CanPanLeft);
  EXPECT_FALSE(pan->CanPanRight || pan->CanPanDown || pan->CanPanUp);
  g_photos.calls.clear();
  key(kKeyRight);
  EXPECT_TRUE(g_photos.calls.empty());
  key(kKeyLeft);
  EXPECT_EQ(g_photos.calls.back(), "zoom 0 0 1 3 -3");

  g_photos.calls.clear();
  key(kKeyNext);
  EXPECT_EQ(v->ZoomLevel, 0) << "next resets the zoom display";
  EXPECT_FALSE(v->ZoomIndicator->visible);
  EXPECT_EQ(kit_modal_top(), nullptr) << "and closes the pan form";
  // The form may already have been freed, so kit_alive is asked before its `parent` is read.
  EXPECT_FALSE(kit_alive(pan) && pan->parent) << "removed from the viewer";
  EXPECT_EQ(renders(), std::vector<int32_t>{1}) << "then changes the photo";
}

TEST_F(Viewer, TheLeftOutButtonFlipsTheIconAndSendsTheOppositeEvenWhenTheMiddlewareFails) {
  FullScreenViewer* v = open_viewer(5, false, kShort, {0});
  ASSERT_NE(v, nullptr) << out_;
  rendered(0);
  EXPECT_TRUE(v->LeftOutIndicator->visible) << "the left-out photo's icon";
  key(kKeyEnter);
  MultiMedia::ModifyPhotoInFullScreen* d = v->EditDialog;
  ASSERT_NE(d, nullptr);
  g_photos.calls.clear();
  // Photo 0 starts as left out, so the first press sends 0 and the second 1. The second is
  // refused, and the model keeps 0 while the icon shows the photo as left out again.
  ModifyPhotoInFullScreen::OnToggleLeftOut(d, nullptr);
  EXPECT_FALSE(v->LeftOutIndicator->visible);
  g_photos.membership_result = 5;
  ModifyPhotoInFullScreen::OnToggleLeftOut(d, nullptr);
  EXPECT_TRUE(v->LeftOutIndicator->visible) << "a failed change still flips the icon";
  EXPECT_EQ(g_photos.calls, (std::vector<std::string>{"membership 0 0", "membership 0 1"}));
  g_photos.calls.clear();
  ModifyPhotoInFullScreen::OnTurn(d, nullptr);
  EXPECT_EQ(g_photos.calls, std::vector<std::string>{"photo in window 0 0 3"});
  out_ = guitest::printed([&] {
    ModifyPhotoInFullScreen::OnStartSlideShow(d, nullptr);
    kit_pass();
  });
  EXPECT_EQ(v->EditDialog, nullptr);
  EXPECT_TRUE(v->SlideShowOn);
  key(kKeyClear);
  EXPECT_EQ(app()->fullScreenViewer, nullptr) << "clear leaves the viewer";
}

// With the timer at its first interval of 2000 ms, the waits of 1900 and 200 ms lie on either side
// of it. The text "slow" is neither of the two known ones and so does not change the interval.
TEST_F(Viewer, ASpeedTextOfNeitherValueKeepsTheFirstIntervalAndEveryPhotoLeftOutShowsThemAll) {
  FullScreenViewer* v = open_viewer(
      3, true, "[SlideshowSpeed]=<slow>\n[SlideshowShuffle]=<false>\n[SlideshowRepeat]=<false>\n", {0, 1, 2});
  ASSERT_NE(v, nullptr) << out_;
  EXPECT_TRUE(v->ShowAllPhotos) << "every photo is left out: the show shows them all";
  // The start is chosen before it is found that no photo belongs to the show: photo 0 is left out,
  // so the step to its neighbour is taken, and from then on the left-out photos count as shown.
  EXPECT_EQ(renders(), std::vector<int32_t>{1}) << "the browser's photo is left out: the show starts on the next";
  rendered(1);
  EXPECT_EQ(v->SlideTimer->begin, 2000);
  g_photos.calls.clear();
  wait(1900);
  EXPECT_TRUE(renders().empty());
  wait(200);
  EXPECT_EQ(renders(), std::vector<int32_t>{2}) << "the left-out photos are shown";
}

}  // namespace
