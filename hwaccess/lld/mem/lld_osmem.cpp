// Kernel memory services: contiguous DMA blocks, locked user buffers and
// named shared blocks. Contiguous blocks and the pages of named blocks come
// from the operating system's memory (DRAM above video memory), so that the
// kernel's view and every process's mapping of a page are the same memory.
//
// Mappings into the calling process are made as the set's kernel does it
// from inside a driver: the device file's mmap operation is swapped for the
// block's own handler for the duration of one do_mmap. All of this runs in
// the calling process's context, holding the CPU.
#include "hwaccess/lld/mem/lld_osmem.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/chip.h"

namespace {

lld_osmem_tables& tables() { return vyr_dev.osmem; }

uint32_t order_of(uint32_t size) {
  uint32_t order = 0;
  while ((static_cast<uint64_t>(HK_PAGE_SIZE) << order) < size) ++order;
  return order;
}

uint32_t as_u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* as_ptr(uint32_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

void mark_reserved(uint32_t phys, uint32_t pages, bool on) {
  for (uint32_t i = 0; i < pages; ++i) hk_set_page_reserved(phys + (i << HK_PAGE_SHIFT), on);
}

// Runs do_mmap on the client's device file with `mmap_op` in place of the
// file's own mmap operation. Answers the user address, or 0.
uint32_t map_with(hk_file* file, int (*mmap_op)(hk_file*, hk_vm_area*), uint32_t len, uint32_t flags, uint32_t pgoff,
                  uint32_t hint, int* error) {
  *error = -EINVAL;
  if (!file || file == lld_no_client() || !file->in_use || !file->f_op) return 0;
  // The swapped operations live in kernel memory: the file is seen by every
  // process (nothing else runs while this caller holds the CPU).
  static hk_file_operations swapped;
  const hk_file_operations* saved = file->f_op;
  swapped = *saved;
  swapped.mmap = mmap_op;
  file->f_op = &swapped;
  void* out = nullptr;
  *error = hk_vfs_mmap_at(file, len, PROT_READ | PROT_WRITE, flags, pgoff, hint, &out);
  file->f_op = saved;
  return *error == 0 ? as_u32(out) : 0;
}

// Removes a mapping from the process that made it, while that process still
// has its address space (a process that ended took its mappings with it).
void unmap_from(hk_file* client, uint32_t user_address) {
  if (client && client != lld_no_client() && client->pid == getpid() && user_address)
    hk_vfs_munmap(as_ptr(user_address));
}

// ---- Contiguous blocks ----

void dma_vma_open(hk_vm_area*) {}
void dma_vma_close(hk_vm_area*) {}
int dma_vma_nopage(hk_vm_area*, uint32_t, uint32_t*) { return -1; }  // every page is mapped at once
const hk_vm_operations kDmaVmOps = {dma_vma_open, dma_vma_close, dma_vma_nopage};

int dma_mmap(hk_file*, hk_vm_area* vma) {
  if (hk_remap_pfn_range(vma, vma->vm_start, vma->vm_pgoff, vma->vm_end - vma->vm_start, vma->vm_page_prot) != 0) {
    lld_print(6, "dma_mmap: Exit: Failed~\n");
    return -EAGAIN;
  }
  vma->vm_ops = &kDmaVmOps;
  return 0;
}

DMA_CB* dma_cb_alloc() {
  for (DMA_CB& cb : tables().dma_cbs) {
    if (!cb.in_use) {
      cb.in_use = 1;
      return &cb;
    }
  }
  lld_print(6, "              No free CBs\n");
  lld_print(6, "dma_cb_alloc: Exit: Failed!\n");
  return nullptr;
}

void dma_cb_release(DMA_CB* cb) { std::memset(cb, 0, sizeof *cb); }

// A block of this client and kind that starts exactly at the address. User
// addresses are only meaningful in their own process, so a block is found
// only for the client that owns it.
DMA_CB* dma_cb_find(hk_file* client, uint32_t address, int kind) {
  for (DMA_CB& cb : tables().dma_cbs) {
    if (!cb.in_use || cb.orphaned || cb.kind != kind || cb.client != client) continue;
    uint32_t a = kind == LLD_MEM_USER ? cb.user_address : as_u32(cb.kernel_address);
    if (a == address) return &cb;
  }
  return nullptr;
}

DMA_CB* dma_cb_lookup(hk_file* client, uint32_t address, int kind) {
  DMA_CB* cb = dma_cb_find(client, address, kind);
  if (!cb) lld_print(6, "dma_cb_lookup: Exit: Failed! \n");
  return cb;
}

void dma_cb_free(DMA_CB* cb, vyrhw_mem_req* req) {
  unmap_from(cb->client, cb->user_address);
  uint32_t pages = cb->alloc_size >> HK_PAGE_SHIFT;
  mark_reserved(cb->bus_address, pages, false);
  hk_free_pages(cb->bus_address, cb->order);
  if (req) req->bus_address = cb->bus_address;
  dma_cb_release(cb);
}

// ---- Named shared blocks ----

SHM_CB* shm_find_by_name(const char* name) {
  for (SHM_CB& shm : tables().shm_cbs) {
    if (shm.in_use && std::strncmp(shm.name, name, VYRHW_SHM_NAME_LEN) == 0) return &shm;
  }
  return nullptr;
}

SHM_CLIENT_CB* shm_client_of(SHM_CB* shm, hk_file* client) {
  for (SHM_CLIENT_CB& c : shm->clients) {
    if (c.in_use && c.client == client) return &c;
  }
  return nullptr;
}

int shm_vma_nopage(hk_vm_area* vma, uint32_t address, uint32_t* pfn);
void shm_vma_open(hk_vm_area*) {}
void shm_vma_close(hk_vm_area*) {}
const hk_vm_operations kShmVmOps = {shm_vma_open, shm_vma_close, shm_vma_nopage};

int shm_mmap(hk_file*, hk_vm_area* vma) {
  SHM_CB* shm = tables().shm_mapping;
  if (!shm) return -ENXIO;
  if (vma->vm_end - vma->vm_start > shm->map_limit) {
    hk_printk("size too big\n");
    return -ENXIO;
  }
  if ((vma->vm_flags & HK_VM_WRITE) && !(vma->vm_flags & HK_VM_SHARED)) {
    hk_printk("writeable mappings must be shared, rejecting\n");
    return -EINVAL;
  }
  vma->vm_flags |= HK_VM_LOCKED;
  if (vma->vm_pgoff != 0) {
    hk_printk("offset out of range\n");
    return -ENXIO;
  }
  vma->vm_ops = &kShmVmOps;
  vma->vm_private_data = shm;
  return 0;
}

// A page fault in a shared mapping: the page of the block behind the
// faulting offset.
int shm_vma_nopage(hk_vm_area* vma, uint32_t address, uint32_t* pfn) {
  auto* shm = static_cast<SHM_CB*>(vma->vm_private_data);
  uint32_t offset = address - vma->vm_start + (vma->vm_pgoff << HK_PAGE_SHIFT);
  void* kseg = shm && offset < shm->map_limit ? virt_to_kseg(shm->area + (offset & ~3u)) : nullptr;
  uint32_t phys = 0;
  if (!kseg || !hk_virt_to_phys(kseg, &phys)) {
    lld_print(6, "page fault out of range\n");
    return -1;
  }
  lld_print(6, "shm_mmap: page fault for offset 0x%lx (kseg x%lx)\n", static_cast<unsigned long>(offset),
            static_cast<unsigned long>(as_u32(kseg)));
  *pfn = phys >> HK_PAGE_SHIFT;
  return 0;
}

uint32_t shm_map_for_client(hk_file* client, SHM_CB* shm) {
  if (SHM_CLIENT_CB* mine = shm_client_of(shm, client)) return mine->user_address;
  SHM_CLIENT_CB* slot = nullptr;
  for (SHM_CLIENT_CB& c : shm->clients) {
    if (!c.in_use) {
      slot = &c;
      break;
    }
  }
  if (!slot) {
    lld_print(6, "shm_client_cb_alloc: No free SHM_CLIENT_CBs\n");
    lld_print(6, "shm_client_cb_alloc: Exit: Failed!\n");
    return 0;
  }
  // The entry names its client before it counts as in use, so that the
  // client's release finds it whatever point the mapping below reached.
  std::memset(slot, 0, sizeof *slot);
  slot->client = client;
  slot->in_use = 1;
  // Later processes ask for the address of the first mapping, so that the
  // block normally sits at one address in every process.
  uint32_t hint = shm->clients[0].in_use && &shm->clients[0] != slot ? shm->clients[0].user_address : 0;
  tables().shm_mapping = shm;
  int error = 0;
  uint32_t address =
      map_with(client, shm_mmap, shm->size, HK_VM_READ | HK_VM_WRITE | HK_VM_SHARED | HK_VM_LOCKED, 0, hint, &error);
  tables().shm_mapping = nullptr;
  if (address == 0) {
    lld_print(6, "               do_mmap failed: returned: %lX, %lX\n", static_cast<unsigned long>(error),
              static_cast<unsigned long>(as_u32(shm->raw_area)));
    lld_print(6, "shm_map_for_client: Exit: Failed!\n");
    std::memset(slot, 0, sizeof *slot);
    return 0;
  }
  lld_print(6, "shm_kmmap: map sucessed %lX\n", static_cast<unsigned long>(address));
  slot->user_address = address;
  return address;
}

int shm_unmap_for_client(hk_file* client, SHM_CB* shm) {
  SHM_CLIENT_CB* c = shm_client_of(shm, client);
  if (!c) {
    lld_print(6, "shm_unmap_for_client: pCCB = NULL!\n");
    return 0;
  }
  unmap_from(client, c->user_address);
  lld_print(6, "shm_kummap: umap sucessed %lX\n", static_cast<unsigned long>(c->user_address));
  std::memset(c, 0, sizeof *c);
  return 1;
}

void shm_free_block(SHM_CB* shm) {
  if (tables().cleanup_block == shm->area) tables().cleanup_block = nullptr;
  mark_reserved(shm->raw_phys, shm->raw_pages, false);
  hk_free_page_run(shm->raw_phys, shm->raw_pages);
  std::memset(shm, 0, sizeof *shm);
}

}  // namespace

// ---- Contiguous blocks ----

uint32_t lld_osmem_alloc_contiguous(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_mem_req* req, int kind) {
  req->address = 0;
  req->bus_address = 0;
  DMA_CB* cb = dma_cb_alloc();
  if (!cb) return 0;
  cb->size = req->size;
  cb->order = order_of(req->size);
  cb->alloc_size = HK_PAGE_SIZE << cb->order;
  uint32_t phys = hk_alloc_pages(cb->order);
  uint8_t* pages = phys ? static_cast<uint8_t*>(hk_phys_to_virt(phys)) : nullptr;
  if (!pages) {
    lld_print(6, "               Allocate failed\n");
    lld_print(6, "dma_mem_alloc: Exit: Failed!\n");
    dma_cb_release(cb);
    return 0;
  }
  std::memset(pages, 0, cb->alloc_size);
  std::memcpy(pages, &LLD_DMA_MARKER, sizeof LLD_DMA_MARKER);
  uint32_t page_count = cb->alloc_size >> HK_PAGE_SHIFT;
  mark_reserved(phys, page_count, true);

  // Readable and writable, not executable: nothing runs code from DMA memory.
  int error = 0;
  uint32_t user = map_with(client, dma_mmap, cb->alloc_size, HK_VM_READ | HK_VM_WRITE | HK_VM_SHARED,
                           phys >> HK_PAGE_SHIFT, 0, &error);
  if (user == 0) {
    lld_print(6, "               do_mmap failed: returned: %lX\n", static_cast<unsigned long>(error));
    mark_reserved(phys, page_count, false);
    hk_free_pages(phys, cb->order);
    lld_print(6, "dma_mem_alloc: Exit: Failed!\n");
    dma_cb_release(cb);
    return 0;
  }
  cb->kernel_address = pages;
  cb->user_address = user;
  cb->bus_address = phys;
  cb->kind = kind;
  cb->client = client;
  req->address = kind == LLD_MEM_USER ? user : as_u32(pages);
  req->bus_address = phys;
  return req->address;
}

// A block a DMA user still holds stays: its pages are what the engine
// reaches.
int lld_osmem_free_contiguous(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_mem_req* req, int kind) {
  DMA_CB* cb = dma_cb_lookup(client, req->address, kind);
  if (!cb) return 0;
  if (cb->holds > 0) {
    lld_print(6, "dma_mem_free: block held by %ld DMA users, kept\n", static_cast<long>(cb->holds));
    return 0;
  }
  dma_cb_free(cb, req);
  return 1;
}

int lld_osmem_contiguous_held(tag_HKD_DEVICE_INFO*, hk_file* client, const vyrhw_mem_req* req, int kind) {
  const DMA_CB* cb = dma_cb_find(client, req->address, kind);
  return cb && cb->holds > 0 ? 1 : 0;
}

// A held block loses its mapping and its client now and its pages with the
// last hold.
void lld_osmem_free_all_contiguous(tag_HKD_DEVICE_INFO*, hk_file* client) {
  for (DMA_CB& cb : tables().dma_cbs) {
    if (!cb.in_use || cb.orphaned || cb.client != client) continue;
    if (cb.holds == 0) {
      dma_cb_free(&cb, nullptr);
      continue;
    }
    unmap_from(cb.client, cb.user_address);
    cb.user_address = 0;
    cb.client = nullptr;
    cb.orphaned = 1;
  }
}

namespace {

// The client's block at the request's address that covers its length, its
// bus address written into the request; or null.
DMA_CB* covering_block(hk_file* client, vyrhw_mem_req* req, int kind) {
  DMA_CB* cb = dma_cb_lookup(client, req->address, kind);
  if (!cb || cb->size < req->size) return nullptr;
  req->bus_address = cb->bus_address;
  return cb;
}

}  // namespace

int lld_osmem_get_bus_address(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_mem_req* req, int kind) {
  return covering_block(client, req, kind) ? 1 : 0;
}

int lld_osmem_hold_contiguous(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_mem_req* req, int kind) {
  DMA_CB* cb = covering_block(client, req, kind);
  if (!cb) return 0;
  ++cb->holds;
  return 1;
}

void lld_osmem_release_contiguous(tag_HKD_DEVICE_INFO*, uint32_t bus_address) {
  for (DMA_CB& cb : tables().dma_cbs) {
    if (!cb.in_use || cb.bus_address != bus_address || cb.holds <= 0) continue;
    if (--cb.holds == 0 && cb.orphaned) dma_cb_free(&cb, nullptr);
    return;
  }
}

// ---- Locked user buffers ----

namespace {

// The kernel address of a byte of the calling process: chip memory through
// the kernel's own view of it; the process's other memory is reached at its
// own address (the kernel runs in the caller's address space).
uint32_t kernel_address_of(uint32_t user) {
  uint32_t phys = 0;
  if (chip::phys_of(as_ptr(user), &phys)) {
    void* k = chip::kernel_view(phys, 1);
    return k ? as_u32(k) : 0;
  }
  return user;
}

// The address the chip uses for a piece: the physical address of chip
// memory; other memory keeps its kernel address.
uint32_t bus_address_of(uint32_t kernel) {
  uint32_t phys = 0;
  return hk_virt_to_phys(as_ptr(kernel), &phys) ? phys : kernel;
}

OSMEM_SGLIST_ENTRY* lock_buffer(void* user_address, uint32_t count, uint32_t* entries, bool dma_map, const char* who) {
  *entries = 0;
  // The walk counts in 64 bits: a buffer that ends at the top of the
  // address space must not wrap its page cursor back to 0.
  const uint32_t start = as_u32(user_address);
  const uint32_t first_page = start & ~(HK_PAGE_SIZE - 1);
  const uint64_t end = static_cast<uint64_t>(start) + count;
  if (count == 0 || end > 0x100000000ull || mlock(as_ptr(first_page), end - first_page) != 0) {
    lld_print(5, "mlock() failed\n");
    return nullptr;
  }
  // Touch every page so that it is present and writable.
  for (uint64_t page = first_page; page < end; page += HK_PAGE_SIZE) {
    uint32_t word = 0;
    uint32_t at = page < start ? start & ~3u : static_cast<uint32_t>(page);
    if (lld_os_copy_from_user(&word, as_ptr(at), 1) == 0) lld_os_copy_to_user(as_ptr(at), &word, 1);
  }
  uint32_t max_pieces = count / HK_PAGE_SIZE + 2;
  auto* list = static_cast<OSMEM_SGLIST_ENTRY*>(lld_os_malloc(max_pieces * sizeof(OSMEM_SGLIST_ENTRY)));
  uint32_t mapped = 0;
  uint32_t n = 0;
  if (list) {
    for (uint64_t at = start; at < end && n < max_pieces;) {
      uint64_t page_end = (at & ~static_cast<uint64_t>(HK_PAGE_SIZE - 1)) + HK_PAGE_SIZE;
      uint32_t len = static_cast<uint32_t>((page_end < end ? page_end : end) - at);
      uint32_t kernel = kernel_address_of(static_cast<uint32_t>(at));
      uint32_t addr = dma_map ? bus_address_of(kernel) : kernel;
      list[n++] = {len, addr, addr};
      mapped += kernel ? len : 0;
      at += len;
    }
  }
  *entries = n;
  if (mapped != count) {
    lld_print(6, "%s: osmem_build_sglist - all bytes not mapped\n", who);
    lld_print(6, "%s: osmem_build_sglist - bytes_count = %ld\n", who, static_cast<long>(count));
    lld_print(6, "%s: osmem_build_sglist - bytes_mapped = %ld\n", who, static_cast<long>(mapped));
    munlock(as_ptr(first_page), end - first_page);
    lld_os_free(list);
    return nullptr;
  }
  return list;
}

}  // namespace

OSMEM_SGLIST_ENTRY* lld_osmem_lock(tag_HKD_DEVICE_INFO*, hk_file*, void* user_address, uint32_t count,
                                   uint32_t* entries) {
  return lock_buffer(user_address, count, entries, true, "lld_osmem_lock");
}

OSMEM_SGLIST_ENTRY* lld_osmem_bm_lock(tag_HKD_DEVICE_INFO*, hk_file*, void* user_address, uint32_t count,
                                      uint32_t* entries) {
  return lock_buffer(user_address, count, entries, false, "lld_osmem_lock");
}

int lld_osmem_unlock(tag_HKD_DEVICE_INFO*, hk_file*, void* user_address, uint32_t count, OSMEM_SGLIST_ENTRY* list,
                     uint32_t) {
  uint32_t start = as_u32(user_address);
  uint32_t in_page = start & (HK_PAGE_SIZE - 1);
  uint64_t span = static_cast<uint64_t>(count) + in_page;
  size_t len = span > HK_PAGE_SIZE ? static_cast<size_t>(span) : HK_PAGE_SIZE;
  if (munlock(as_ptr(start - in_page), len) != 0) {
    lld_print(6, "lld_osmem_unlock: osmem_unlock failed\n");
    return 0;
  }
  // The scatter-gather mapping of chip memory needs no undoing on this bus.
  lld_os_free(list);
  return 1;
}

// ---- Named shared blocks ----

int lld_osmem_alloc_shared(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_shm_named_req* req) {
  char name[VYRHW_SHM_NAME_LEN + 1];
  std::memcpy(name, req->name, VYRHW_SHM_NAME_LEN);
  name[VYRHW_SHM_NAME_LEN] = 0;
  if (SHM_CB* shm = shm_find_by_name(name)) {
    lld_print(6, "lld_osmem_alloc_shared: Named memory found\n");
    if (req->size != shm->size) {
      lld_print(6, "lld_osmem_alloc_shared: Requested size is invalid\n");
      return 0;
    }
    uint32_t address = shm_map_for_client(client, shm);
    if (!address) {
      lld_print(6, "lld_osmem_alloc_shared: Unable to map for client\n");
      return 0;
    }
    req->existed = 1;
    req->address = address;
    return 1;
  }
  if (req->size == 0) {
    lld_print(6, "lld_osmem_alloc_shared: Requested size is 0\n");
    return 0;
  }
  SHM_CB* shm = nullptr;
  for (SHM_CB& s : tables().shm_cbs) {
    if (!s.in_use) {
      shm = &s;
      break;
    }
  }
  if (!shm) {
    lld_print(6, "shm_cb_alloc: No free SHM_CBs\n");
    lld_print(6, "shm_cb_alloc: Exit: Failed!\n");
    lld_print(6, "lld_osmem_alloc_shared: Cannot add SHM_CB\n");
    return 0;
  }
  uint64_t raw_bytes = static_cast<uint64_t>(req->size) + LLD_SHM_SLACK;
  uint32_t pages = static_cast<uint32_t>((raw_bytes + HK_PAGE_SIZE - 1) >> HK_PAGE_SHIFT);
  uint32_t phys = raw_bytes < 0x80000000ull ? hk_alloc_page_run(pages) : 0;
  if (!phys) {
    lld_print(6, "lld_osmem_alloc_shared: Cannot add SHM_CB\n");
    return 0;
  }
  std::memset(shm, 0, sizeof *shm);
  std::memcpy(shm->name, name, VYRHW_SHM_NAME_LEN);  // NUL-padded, like the request's name
  shm->in_use = 1;
  shm->size = req->size;
  shm->map_limit = static_cast<uint32_t>(raw_bytes);
  shm->raw_phys = phys;
  shm->raw_pages = pages;
  shm->raw_area = static_cast<uint8_t*>(hk_phys_to_virt(phys));
  shm->area = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(shm->raw_area) + HK_PAGE_SIZE - 1) &
                                         ~static_cast<uintptr_t>(HK_PAGE_SIZE - 1));
  mark_reserved(phys, pages, true);
  lld_print(6, "pSHM->area at 0x%p (phys 0x%lx)\n", static_cast<void*>(shm->area), static_cast<unsigned long>(phys));
  // The whole area is cleared, not only the requested bytes: the rest of the
  // last page is mapped too and must not show what its pages held before.
  std::memset(shm->raw_area, 0, static_cast<size_t>(pages) << HK_PAGE_SHIFT);
  uint32_t address = shm_map_for_client(client, shm);
  if (!address) {
    shm_free_block(shm);
    lld_print(6, "lld_osmem_alloc_shared: Unable to map for client\n");
    return 0;
  }
  req->existed = 0;
  req->address = address;
  return 1;
}

int lld_osmem_unmap_shared(tag_HKD_DEVICE_INFO*, hk_file* client, vyrhw_shm_named_req* req) {
  char name[VYRHW_SHM_NAME_LEN + 1];
  std::memcpy(name, req->name, VYRHW_SHM_NAME_LEN);
  name[VYRHW_SHM_NAME_LEN] = 0;
  SHM_CB* shm = shm_find_by_name(name);
  if (!shm) {
    lld_print(6, "lld_osmem_unmap_shared: Named memory %s not found\n", name);
    return 0;
  }
  lld_print(6, "lld_osmem_unmap_shared: Named memory %s found\n", name);
  SHM_CLIENT_CB* c = shm_client_of(shm, client);
  if (!c) {
    lld_print(6, "lld_osmem_unmap_shared: Client CB not found\n");
    return 0;
  }
  if (c->user_address != req->address) {
    lld_print(6, "lld_osmem_unmap_shared: User mode pointer argument invalid\n");
    return 0;
  }
  if (!shm_unmap_for_client(client, shm)) {
    lld_print(6, "lld_osmem_unmap_shared: shm_unmap_for_client fail\n");
    return 0;
  }
  for (const SHM_CLIENT_CB& other : shm->clients) {
    if (other.in_use) return 1;
  }
  shm_free_block(shm);
  return 1;
}

void lld_osmem_unmap_all_shared(tag_HKD_DEVICE_INFO*, hk_file* client) {
  for (SHM_CB& shm : tables().shm_cbs) {
    if (shm.in_use) shm_unmap_for_client(client, &shm);
  }
}

void lld_osmem_free_all_shared(tag_HKD_DEVICE_INFO*, hk_file*) {
  for (SHM_CB& shm : tables().shm_cbs) {
    if (!shm.in_use) continue;
    for (SHM_CLIENT_CB& c : shm.clients) {
      if (c.in_use) unmap_from(c.client, c.user_address);
    }
    shm_free_block(&shm);
  }
  std::memset(tables().shm_cbs, 0, sizeof tables().shm_cbs);
}

int lld_hw_set_cleanup(hk_file*, const char* name) {
  char n[VYRHW_SHM_NAME_LEN + 1] = {};
  if (name) std::strncpy(n, name, VYRHW_SHM_NAME_LEN);
  SHM_CB* shm = shm_find_by_name(n);
  if (!shm) {
    lld_print(6, "lld_hw_set_cleanup: Named memory not found %s\n", n);
    return 0;
  }
  tables().cleanup_block = shm->area;
  return 1;
}

void* lld_hw_cleanup_block() { return tables().cleanup_block; }

uint32_t lld_hw_cleanup_block_size() {
  for (const SHM_CB& shm : tables().shm_cbs) {
    if (shm.in_use && shm.area == tables().cleanup_block && shm.area) return shm.size;
  }
  return 0;
}

void* virt_to_kseg(const void* kernel_address) {
  uint32_t phys = 0;
  if (!hk_virt_to_phys(kernel_address, &phys)) return nullptr;
  return hk_phys_to_virt(phys);
}
