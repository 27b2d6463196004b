; MegaLZ depacker, speed first.
;
; Part of zirp. You may use it in any production, commercial or not, under
; the zlib licence (zirp's LICENSE file), which follows:
;
; Copyright (c) 2026 the zirp developers
;
; This software is provided 'as-is', without any express or implied
; warranty. In no event will the authors be held liable for any damages
; arising from the use of this software.
;
; Permission is granted to anyone to use this software for any purpose,
; including commercial applications, and to alter it and redistribute it
; freely, subject to the following restrictions:
;
; 1. The origin of this software must not be misrepresented; you must not
;    claim that you wrote the original software. If you use this software
;    in a product, an acknowledgment in the product documentation would be
;    appreciated but is not required.
; 2. Altered source versions must be plainly marked as such, and must not be
;    misrepresented as being the original software.
; 3. This notice may not be removed or altered from any source distribution.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL; with 16-bit groups also AF'. IX, IY and the other
;           alternate registers are left alone.
; Stack:    2 bytes besides the return address (the stream pointer during a
;           copy, or the group loader's return address with 16-bit groups).
; Size:     see the figures below.
; Speed:    see the figures below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded when its first bit is needed, so the
;           depacker runs in place at the margin zirp prints: the packed
;           file ends that many bytes past the end of the result.
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first).
;
; The bit reservoir is A with a sentinel bit: ADD A,A gives the next bit in
; carry, and A becomes zero just after the last bit of the group went out.
; With 16-bit groups both bytes are read when the group is loaded; the one
; with the later bits waits in A', already shifted, with its first bit in F'.
; A' holds zero with Z set when no byte waits.
;
; Where the speed comes from:
; - A branch tests carry first: NC means A still holds the sentinel, so only
;   the one side tests for the group's end (a 0 bit costs ADD A,A and a jump
;   not taken, 11 T). Every place that takes a bit has its own reload stub
;   out of line, which jumps straight back.
; - A reload tells where the group starts: literals after it run without the
;   end test (27 T each), and a field of bits behind it is read unchecked.
; - Short copies are unrolled LDI; a match's byte is read through the pushed
;   stream pointer itself (PUSH HL / LD L,(HL)), so it needs no register.
; - Each match length class has its own displacement code and copy.
; - No code loops back through a common dispatch: every copy ends with the
;   next code's first bit.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  8 = 1762 bytes, 16le = 1836 bytes, 16be = 1837 bytes
;   speed: 54.37 T/byte over the corpus, worst file 71.08 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout)

mlzf_depack:
        IF BITS16
        XOR A                   ; A' = zero with Z and carry: no byte waits
        SCF
        EX AF,AF'
        ENDIF
        LD A,0x80               ; empty reservoir: the first bit loads a group
        LDI                     ; the first byte comes raw
        JR mlzf_next
; A literal whose flag ends a group: the next group is loaded here, and its
; eight bits need no test for the group's end.
mlzf_run:
        IF BITS16
        EX AF,AF'
        CALL Z,mlzf_load
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        ADD A,A
        JR NC,mlzf_zero
        LDI
        IF BITS16
        ADD A,A                 ; A' needs the empty state: zero, Z and carry
        ENDIF
        JR mlzf_run            ; carry is set: the new sentinel
; The first bit of a code: 1 a literal, 0 a match. Literals go four to a
; round: the next literal's flag falls through (34 T a literal in all).
; 001 and a byte: two bytes from byte - 256 back. The most frequent copy
; of one path, so it is the one that falls into the literals.
mlzf_s1:
        JR Z,mlzf_r_s
mlzf_s1b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
mlzf_next:
        ADD A,A
        JP NC,mlzf_zero
mlzf_one:
        JR Z,mlzf_run
        LDI
        ADD A,A
        JR NC,mlzf_zero
mlzf_one1:
        JR Z,mlzf_run
        LDI
        ADD A,A
        JR NC,mlzf_zero
mlzf_one2:
        JR Z,mlzf_run
        LDI
        ADD A,A
        JR NC,mlzf_zero
mlzf_one3:
        JR Z,mlzf_run
        LDI
        ADD A,A
        JR C,mlzf_one
; 0 and two bits: 00 a one-byte match, 01 two bytes, 10 three, 11 longer.
mlzf_zero:
        ADD A,A
        JP C,mlzf_k1
mlzf_k0:
        ADD A,A
        JR C,mlzf_s1
mlzf_s0:
; 000 vvv: one byte from v - 8 back. A tree of the three bits leads to a
; copy for each displacement; one and two back go through DE and HL swapped,
; which is quicker than saving the stream pointer.
        ADD A,A
        JR C,mlzf_m1
mlzf_m0:
        ADD A,A
        JR C,mlzf_m01
mlzf_m00:
        ADD A,A
        JR C,mlzf_m001
mlzf_m000:
        PUSH HL
        LD HL,-8
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
mlzf_m001:
        JR Z,mlzf_r_m00
mlzf_m001b:
        PUSH HL
        LD HL,-7
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs of the places above: the next group into A, its first bit
; into carry, and back. Bits that the new group is sure to hold are taken
; here without the test for the group's end.
        IF BITS16
mlzf_r_s:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_s1b
        JP mlzf_s0
mlzf_r_m00:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m001b
        JP mlzf_m000
        ELSE
mlzf_r_s:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_s1b
        JP mlzf_s0
mlzf_r_m00:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m001b
        JP mlzf_m000
        ENDIF

mlzf_m01:
        JR Z,mlzf_r_m0
mlzf_m01b:
        ADD A,A
        JR C,mlzf_m011
mlzf_m010:
        PUSH HL
        LD HL,-6
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
mlzf_m011:
        JR Z,mlzf_r_m01
mlzf_m011b:
        PUSH HL
        LD HL,-5
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_m0:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m01b
        JP mlzf_m00
mlzf_r_m01:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m011b
        JP mlzf_m010
        ELSE
mlzf_r_m0:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m01b
        JP mlzf_m00
mlzf_r_m01:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m011b
        JP mlzf_m010
        ENDIF

mlzf_m1:
        JR Z,mlzf_r_m
mlzf_m1b:
        ADD A,A
        JR C,mlzf_m11
mlzf_m10:
        ADD A,A
        JR C,mlzf_m101
mlzf_m100:
        PUSH HL
        LD HL,-4
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
mlzf_m101:
        JR Z,mlzf_r_m10
mlzf_m101b:
        PUSH HL
        LD HL,-3
        ADD HL,DE
        LDI
        POP HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_m:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m1b
        JP mlzf_m0
mlzf_r_m10:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m101b
        JP mlzf_m100
        ELSE
mlzf_r_m:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m1b
        JP mlzf_m0
mlzf_r_m10:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m101b
        JP mlzf_m100
        ENDIF

mlzf_m11:
        JR Z,mlzf_r_m1
mlzf_m11b:
        ADD A,A
        JR C,mlzf_m111
mlzf_m110:
        EX DE,HL
        DEC HL
        DEC HL
        LD C,(HL)
        INC HL
        INC HL
        LD (HL),C
        INC HL
        EX DE,HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
mlzf_m111:
        JR Z,mlzf_r_m11
mlzf_m111b:
        EX DE,HL
        DEC HL
        LD C,(HL)
        INC HL
        LD (HL),C
        INC HL
        EX DE,HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_m1:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m11b
        JP mlzf_m10
mlzf_r_m11:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_m111b
        JP mlzf_m110
        ELSE
mlzf_r_m1:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m11b
        JP mlzf_m10
mlzf_r_m11:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_m111b
        JP mlzf_m110
        ENDIF

mlzf_k1:
        JR Z,mlzf_r_k
mlzf_k1b:
        ADD A,A
        JP C,mlzf_t1
mlzf_t0:
; 010: three bytes: the displacement code, then 3 LDI.
        ADD A,A
        JR C,mlzf_d31
mlzf_d30:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_k:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_k1b
        JP mlzf_k0
        ELSE
mlzf_r_k:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_k1b
        JP mlzf_k0
        ENDIF

mlzf_d31:
        JR Z,mlzf_r_d3
mlzf_d31b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_h30
mlzf_b_h30:
        RL B
        ADD A,A
        JR Z,mlzf_r_h31
mlzf_b_h31:
        RL B
        ADD A,A
        JR Z,mlzf_r_h32
mlzf_b_h32:
        RL B
        ADD A,A
        JR Z,mlzf_r_h33
mlzf_b_h33:
        RL B
mlzf_e_h3:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_d3:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_d30
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h30:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h31:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h32:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h33:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_h3
        ELSE
mlzf_r_d3:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_d30
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h30:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h31:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h32:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h3
mlzf_r_h33:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_h3
        ENDIF

; 011: n-1 zero bits and a one, then n bits v: 2^n + v + 2 bytes. Each n has
; its own displacement code and copy, so that the copy is unrolled as far as
; the shortest length of its n allows: LDIR takes what is left. Seven zeros
; can only be the end marker (eight zeros and a one), whose last bits need
; not be read.
mlzf_t1:
        JR Z,mlzf_r_t
mlzf_t1b:
        ADD A,A
        JP C,mlzf_n11
mlzf_n10:
        ADD A,A
        JP C,mlzf_n21
mlzf_n20:
        ADD A,A
        JP C,mlzf_n31
mlzf_n30:
        ADD A,A
        JP C,mlzf_n41
mlzf_n40:
; n = 5 to 7: B counts the prefix, then the n bits go into C = 1, which ends
; as 2^n + v.
        LD BC,0x0501
mlzf_nloop:
        ADD A,A
        JR C,mlzf_nl1
mlzf_nl0:
        INC B
        BIT 3,B
        JR Z,mlzf_nloop
        RET
mlzf_nl1:
        JR Z,mlzf_r_nl
mlzf_nl1b:
mlzf_nvalue:
        ADD A,A
        JR Z,mlzf_r_nv
mlzf_b_nv:
        RL C
        DJNZ mlzf_nvalue
; n = 5 to 7: the displacement code, then LDIR of C bytes and 2 LDI.
        ADD A,A
        JR C,mlzf_dg1
mlzf_dg0:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDIR
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_t:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_t1b
        JP mlzf_t0
mlzf_r_nl:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_nl1b
        JP mlzf_nl0
mlzf_r_nv:
        EX AF,AF'
        CALL Z,mlzf_load
        JP mlzf_b_nv
        ELSE
mlzf_r_t:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_t1b
        JP mlzf_t0
mlzf_r_nl:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_nl1b
        JP mlzf_nl0
mlzf_r_nv:
        LD A,(HL)
        INC HL
        RLA
        JP mlzf_b_nv
        ENDIF

mlzf_dg1:
        JR Z,mlzf_r_dg
mlzf_dg1b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_hg0
mlzf_b_hg0:
        RL B
        ADD A,A
        JR Z,mlzf_r_hg1
mlzf_b_hg1:
        RL B
        ADD A,A
        JR Z,mlzf_r_hg2
mlzf_b_hg2:
        RL B
        ADD A,A
        JR Z,mlzf_r_hg3
mlzf_b_hg3:
        RL B
mlzf_e_hg:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LD B,0
        LDIR
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_dg:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_dg0
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg0:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg1:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg2:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg3:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_hg
        ELSE
mlzf_r_dg:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_dg0
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg0:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg1:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg2:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hg
mlzf_r_hg3:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_hg
        ENDIF

; n = 2 to 4: C = v + 1 with 2^n + 1 bytes by LDI.
mlzf_n41:
        JR Z,mlzf_r_n4
mlzf_n41b:
        LD BC,0
        ADD A,A
        JR Z,mlzf_r_n4v0
mlzf_b_n4v0:
        RL C
        ADD A,A
        JR Z,mlzf_r_n4v1
mlzf_b_n4v1:
        RL C
        ADD A,A
        JR Z,mlzf_r_n4v2
mlzf_b_n4v2:
        RL C
        ADD A,A
        JR Z,mlzf_r_n4v3
mlzf_b_n4v3:
        RL C
mlzf_e_n4v:
        INC C
; n = 4: the displacement code, then LDIR of C bytes and 17 LDI.
        ADD A,A
        JP C,mlzf_d41
mlzf_d40:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_n4:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_n40
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v0:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v1:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v2:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v3:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        JP mlzf_e_n4v
        ELSE
mlzf_r_n4:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_n40
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v0:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v1:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v2:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n4v
mlzf_r_n4v3:
        LD A,(HL)
        INC HL
        RLA
        RL C
        JP mlzf_e_n4v
        ENDIF

mlzf_d41:
        JR Z,mlzf_r_d4
mlzf_d41b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_h40
mlzf_b_h40:
        RL B
        ADD A,A
        JR Z,mlzf_r_h41
mlzf_b_h41:
        RL B
        ADD A,A
        JR Z,mlzf_r_h42
mlzf_b_h42:
        RL B
        ADD A,A
        JR Z,mlzf_r_h43
mlzf_b_h43:
        RL B
mlzf_e_h4:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LD B,0
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_d4:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_d40
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h40:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h41:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h42:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h43:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_h4
        ELSE
mlzf_r_d4:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_d40
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h40:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h41:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h42:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_h4
mlzf_r_h43:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_h4
        ENDIF

mlzf_n31:
        JR Z,mlzf_r_n3
mlzf_n31b:
        LD BC,0
        ADD A,A
        JR Z,mlzf_r_n3v0
mlzf_b_n3v0:
        RL C
        ADD A,A
        JR Z,mlzf_r_n3v1
mlzf_b_n3v1:
        RL C
        ADD A,A
        JR Z,mlzf_r_n3v2
mlzf_b_n3v2:
        RL C
mlzf_e_n3v:
        INC C
; n = 3: the displacement code, then LDIR of C bytes and 9 LDI.
        ADD A,A
        JR C,mlzf_dn31
mlzf_dn30:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_n3:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_n30
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v0:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v1:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v2:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        JP mlzf_e_n3v
        ELSE
mlzf_r_n3:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_n30
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v0:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v1:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n3v
mlzf_r_n3v2:
        LD A,(HL)
        INC HL
        RLA
        RL C
        JP mlzf_e_n3v
        ENDIF

mlzf_dn31:
        JR Z,mlzf_r_dn3
mlzf_dn31b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_hn30
mlzf_b_hn30:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn31
mlzf_b_hn31:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn32
mlzf_b_hn32:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn33
mlzf_b_hn33:
        RL B
mlzf_e_hn3:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LD B,0
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_dn3:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_dn30
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn30:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn31:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn32:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn33:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_hn3
        ELSE
mlzf_r_dn3:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_dn30
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn30:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn31:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn32:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn3
mlzf_r_hn33:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_hn3
        ENDIF

mlzf_n21:
        JR Z,mlzf_r_n2
mlzf_n21b:
        LD BC,0
        ADD A,A
        JR Z,mlzf_r_n2v0
mlzf_b_n2v0:
        RL C
        ADD A,A
        JR Z,mlzf_r_n2v1
mlzf_b_n2v1:
        RL C
mlzf_e_n2v:
        INC C
; n = 2: the displacement code, then LDIR of C bytes and 5 LDI.
        ADD A,A
        JR C,mlzf_dn21
mlzf_dn20:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_n2:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_n20
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n2v
mlzf_r_n2v0:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n2v
mlzf_r_n2v1:
        EX AF,AF'
        CALL Z,mlzf_load
        RL C
        JP mlzf_e_n2v
        ELSE
mlzf_r_n2:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_n20
        LD BC,0
        ADD A,A
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n2v
mlzf_r_n2v0:
        LD A,(HL)
        INC HL
        RLA
        RL C
        ADD A,A
        RL C
        JP mlzf_e_n2v
mlzf_r_n2v1:
        LD A,(HL)
        INC HL
        RLA
        RL C
        JP mlzf_e_n2v
        ENDIF

mlzf_dn21:
        JR Z,mlzf_r_dn2
mlzf_dn21b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_hn20
mlzf_b_hn20:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn21
mlzf_b_hn21:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn22
mlzf_b_hn22:
        RL B
        ADD A,A
        JR Z,mlzf_r_hn23
mlzf_b_hn23:
        RL B
mlzf_e_hn2:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LD B,0
        LDIR
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_dn2:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_dn20
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn20:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn21:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn22:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn23:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_hn2
        ELSE
mlzf_r_dn2:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_dn20
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn20:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn21:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn22:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hn2
mlzf_r_hn23:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_hn2
        ENDIF

; n = 1: the bit tells four from five bytes, each copied by LDI alone.
mlzf_n11:
        JR Z,mlzf_r_n1
mlzf_n11b:
        ADD A,A
        JP C,mlzf_l51
mlzf_l50:
; Four bytes: the displacement code, then 4 LDI.
        ADD A,A
        JR C,mlzf_dl41
mlzf_dl40:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_n1:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_n11b
        JP mlzf_n10
        ELSE
mlzf_r_n1:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_n11b
        JP mlzf_n10
        ENDIF

mlzf_dl41:
        JR Z,mlzf_r_dl4
mlzf_dl41b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_hl40
mlzf_b_hl40:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl41
mlzf_b_hl41:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl42
mlzf_b_hl42:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl43
mlzf_b_hl43:
        RL B
mlzf_e_hl4:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_dl4:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_dl40
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl40:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl41:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl42:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl43:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_hl4
        ELSE
mlzf_r_dl4:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_dl40
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl40:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl41:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl42:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl4
mlzf_r_hl43:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_hl4
        ENDIF

mlzf_l51:
        JR Z,mlzf_r_l5
mlzf_l51b:
; Five bytes: the displacement code, then 5 LDI.
        ADD A,A
        JR C,mlzf_dl51
mlzf_dl50:
        PUSH HL                 ; the stream pointer, still at the byte
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_l5:
        EX AF,AF'
        CALL Z,mlzf_load
        JP C,mlzf_l51b
        JP mlzf_l50
        ELSE
mlzf_r_l5:
        LD A,(HL)
        INC HL
        RLA
        JP C,mlzf_l51b
        JP mlzf_l50
        ENDIF

mlzf_dl51:
        JR Z,mlzf_r_dl5
mlzf_dl51b:
        LD B,0xFF               ; ends as 0xF0 + h, the high byte plus 0x11
        ADD A,A
        JR Z,mlzf_r_hl50
mlzf_b_hl50:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl51
mlzf_b_hl51:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl52
mlzf_b_hl52:
        RL B
        ADD A,A
        JR Z,mlzf_r_hl53
mlzf_b_hl53:
        RL B
mlzf_e_hl5:
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        DEC H                   ; the 0x100 left over
        LDI
        LDI
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A
        JP NC,mlzf_zero
        JP mlzf_one
; Reload stubs.
        IF BITS16
mlzf_r_dl5:
        EX AF,AF'
        CALL Z,mlzf_load
        JP NC,mlzf_dl50
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl50:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl51:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl52:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl53:
        EX AF,AF'
        CALL Z,mlzf_load
        RL B
        JP mlzf_e_hl5
        ELSE
mlzf_r_dl5:
        LD A,(HL)
        INC HL
        RLA
        JP NC,mlzf_dl50
        LD B,0xFF
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl50:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl51:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl52:
        LD A,(HL)
        INC HL
        RLA
        RL B
        ADD A,A
        RL B
        JP mlzf_e_hl5
mlzf_r_hl53:
        LD A,(HL)
        INC HL
        RLA
        RL B
        JP mlzf_e_hl5
        ENDIF

; Called when no byte waited: A' and A are both zero with carry set, which
; becomes each byte's sentinel.
        IF BITS16
mlzf_load:
        LD A,(HL)
        INC HL
        ADC A,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ADC A,A
        IF BIGEND
        EX AF,AF'               ; the first byte holds the earlier bits
        ENDIF
        RET
        ENDIF
