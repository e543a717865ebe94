/* Gathers the writable data of the kernel-side libraries (archives named
   libhwk_*.a) into one page-aligned section. The host kernel remaps this
   range as shared memory when the machine starts, so that all processes
   forked afterwards run one kernel. Placed before .data so that these rules
   match first; read-only and relro data stay where they are. */
SECTIONS
{
  hwk_shared : ALIGN(4096)
  {
    __hwk_shared_start = .;
    *libhwk_*.a:*(.data .data.* .bss .bss.* COMMON)
    . = ALIGN(4096);
    __hwk_shared_end = .;
  }
}
INSERT BEFORE .data;
