// The stream manager lives for its process: the engine never ends it, and
// AVSM_Terminate of its first instance closes the chip handle that the
// other instances' graphs would close theirs with. The buffer chains its
// start appends to the chip library's stream interfaces (the decode
// graphs' FIFOs and the frame stores' rings) therefore stay until the
// process ends, and the only references to them lie in the chip library's
// shared instance records, which the leak check does not read. A test
// binary that runs the real stream manager in its own process links this
// file to tell the leak check so; nothing else is excused.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:avsm_init_decode_graphs\n"
         "leak:avsm_config_digital_video_buffers\n";
}
