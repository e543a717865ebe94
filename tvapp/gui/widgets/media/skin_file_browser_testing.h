// Test support of the file browser's list: a file list whose items are the
// test's `Structures::FileData` records (the media browser's music list
// supplies its own), made on an owner and laid out by the GUI loop's pass.
#pragma once

#include <string>
#include <vector>

#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/widgets/media/skin_file_browser.h"

namespace filetest {

struct RecordList : SkinBin::FileBrowserList {
  std::vector<Structures::FileData*>* records;  // the test's, rooted by it
};

inline XObject* record_item(XObject* self, int32_t index) {
  auto* l = static_cast<RecordList*>(self);
  if (!l->records || index < 0 || index >= static_cast<int32_t>(l->records->size())) return nullptr;
  return (*l->records)[static_cast<size_t>(index)];
}

inline void record_mark(XObject* self) {
  auto* l = static_cast<RecordList*>(self);
  if (l->records) {
    for (Structures::FileData* d : *l->records) kit_mark(d);
  }
}

// Made on first use: the file list's class is made when its unit starts.
inline SkinBin::FileBrowserListKitClass& record_list_class() {
  static SkinBin::FileBrowserListKitClass c = [] {
    SkinBin::FileBrowserListKitClass d{};
    d.name = "Test::RecordList";
    d.base = &SkinBin::FileBrowserListClass;
    d.size = sizeof(RecordList);
    d.Mark = record_mark;
    d.GetItem = record_item;
    return d;
  }();
  return c;
}

inline Structures::FileData* file_record(const std::string& name, int16_t kind = 0, uint8_t highlight = 0) {
  auto* d = static_cast<Structures::FileData*>(kit_new(&Structures::FileDataClass, nullptr));
  d->Name = kit_string_c(name.c_str());
  d->Kind = kind;
  d->Flag = highlight;
  return d;
}

// A list of `rows` rows and `columns` columns over the records at `bounds`,
// laid out; without an owner it is put in the root set (the caller removes it).
inline RecordList* record_list(XObject* owner, std::vector<Structures::FileData*>* records, const KitRect& bounds,
                               int32_t rows, int32_t columns) {
  auto* l = static_cast<RecordList*>(kit_new(&record_list_class(), owner));
  l->records = records;
  if (!owner) kit_add_root(l);
  kit_set_bounds(l, bounds);
  l->SetColumnCount(columns);
  l->SetRowCount(rows);
  kit_pass();
  kit_list_set_items(l, static_cast<int32_t>(records->size()), 0);
  kit_pass();
  return l;
}

inline SkinBin::FileItem* record_list_row(SkinBin::FileBrowserList* list, int32_t i) {
  return kit_as<SkinBin::FileItem>(kit_list_row(list, i), SkinBin::FileItemClass);
}

}  // namespace filetest
