// The guest processor's state, one for each guest thread.
#pragma once

#include <cstdint>

// A general or floating-point register. The narrow members are its low bits; writing one leaves the rest as it is.
union PPCRegister {
  uint64_t u64 = 0;
  int64_t s64;
  uint32_t u32;
  int32_t s32;
  uint16_t u16;
  uint8_t u8;
  double f64;
};

// A vector register, its 16 bytes in reverse order.
union alignas(16) PPCVRegister {
  uint32_t u32[4] = {};
  float f32[4];
  uint8_t u8[16];
};

struct PPCXERRegister {
  uint8_t so = 0, ov = 0, ca = 0;
};

struct PPCCRRegister {
  uint8_t lt = 0, gt = 0, eq = 0, so = 0;
};

struct PPCContext {
  PPCRegister r3, r0, r1, r2, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
  PPCRegister r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  uint64_t lr = 0;
  PPCRegister ctr;
  PPCXERRegister xer;
  PPCRegister reserved;
  uint32_t msr = 0;
  PPCCRRegister cr0, cr1, cr2, cr3, cr4, cr5, cr6, cr7;
  uint32_t fpscr = 0;               // as an image of the host's MXCSR
  uint32_t lastIndirectTarget = 0;  // of the last indirect call that found no function
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVRegister v[128];
};

// Every guest function and replacement. `base` is the host address of guest address 0; results stay in r3 or f1.
using GuestFunction = void(PPCContext& ctx, uint8_t* base);
