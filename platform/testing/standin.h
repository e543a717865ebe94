// Link-time stand-ins: a test binary replaces a function of the libraries it
// links by a stand-in of its own, without a word in the function's code.
//
//   VYR_STANDIN(int32_t, BCM_GetNumSources, (uint32_t* count)) {
//     return steps::step("BCM_GetNumSources", count);
//   }
//
// defines the stand-in for ::BCM_GetNumSources(uint32_t*). Every test binary
// and benchmark that links the stand-in's object (directly or from a support
// library) has every call of the function go to the stand-in: the link step
// (cmake/seams.py) reads the stand-ins from the objects the compiler made, so
// no build file names them, and after the link it fails the build, naming
// the stand-in, when no linked library defines the function it stands in for
// (its name, namespace or parameter list changed). The stand-in's parameter
// list is the function's, as written in its header; the return type too.
//
// Inside a stand-in (or anywhere in a binary that links it),
// VYR_REAL(name)(args...) calls the real function; outside the stand-in's
// file, declare it first with VYR_REAL_DECL(ret, name, (params)).
//
// A function in a namespace: VYR_STANDIN_NS(vdec, uint32_t, HfwEngine_HostCommand, (...)),
// whose real one is VYR_REAL(HfwEngine_HostCommand).
//
// Use the macros at file scope (outside any namespace) in a source file.
#pragma once

#define VYR_STANDIN_CAT2(a, b) a##b
#define VYR_STANDIN_CAT(a, b) VYR_STANDIN_CAT2(a, b)

// The seam record: the real function and its stand-in, as two addresses in
// the object's .vyr_seams section; the link step reads their symbols.
#define VYR_STANDIN_RECORD(ret, real, standin, params)                                                  \
  [[gnu::used, gnu::section(".vyr_seams")]] static void (                                               \
      *VYR_STANDIN_CAT(VYR_STANDIN_CAT(VYR_STANDIN_CAT(vyr_seam_, __LINE__), _), __COUNTER__)[2])() = { \
      reinterpret_cast<void (*)()>(static_cast<ret(*) params>(&real)),                                  \
      reinterpret_cast<void (*)()>(static_cast<ret(*) params>(&standin))}

#define VYR_STANDIN(ret, name, params)                          \
  ret name params;                                              \
  namespace vyr_standin {                                       \
  ret name params;                                              \
  }                                                             \
  namespace vyr_real {                                          \
  ret name params;                                              \
  }                                                             \
  VYR_STANDIN_RECORD(ret, ::name, ::vyr_standin::name, params); \
  ret(::vyr_standin::name) params

#define VYR_STANDIN_NS(ns, ret, name, params)                       \
  namespace ns {                                                    \
  ret name params;                                                  \
  }                                                                 \
  namespace vyr_standin {                                           \
  ret name params;                                                  \
  }                                                                 \
  namespace vyr_real {                                              \
  ret name params;                                                  \
  }                                                                 \
  VYR_STANDIN_RECORD(ret, ::ns::name, ::vyr_standin::name, params); \
  ret(::vyr_standin::name) params

#define VYR_REAL(name) ::vyr_real::name

#define VYR_REAL_DECL(ret, name, params) \
  namespace vyr_real {                   \
  ret name params;                       \
  }
