; MegaLZ depacker, compact: speed first within a couple of hundred bytes.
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
;           copy, or the group loader's return address).
; Size:     see the figures below.
; Speed:    see the figures below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded when its first bit is needed, so the
;           depacker runs in place at the margin zirp prints: the packed
;           file ends that many bytes past the end of the result.
; Checks:   none; the stream is taken to be one zirp wrote (no length code
;           of seven zeros and a one, no length above 255).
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
; - Every bit is taken in line. Where a bit chooses the way, carry is tested
;   first: NC means A still holds the sentinel, so a 0 bit goes on without
;   the test for the group's end, and only the 1 side tests Z. The group is
;   loaded by a stub of that place (in line with 8-bit groups), which jumps
;   back to the side the new bit chooses.
; - Literals go two to a round, 34 T each but for the jump back; a copy
;   ends in the first literal test, with no jump.
; - The codes 000 and 001 copy by LDI; 010 and the long matches share the
;   displacement code and a copy of the length less two by LDIR (one byte
;   for 010) and two LDIs, which also end the copy of 001.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  8 = 229 bytes, 16le = 238 bytes, 16be = 239 bytes
;   speed: 60.82 T/byte over the corpus, worst file 78.63 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout)

mlzc_depack:
        IF BITS16
        XOR A                   ; A' = zero with Z and carry: no byte waits
        SCF
        EX AF,AF'
        ENDIF
        LD A,0xC0               ; one bit 1 and the sentinel: the first byte
        JP mlzc_loop            ; comes raw, as if it were a literal

; 00x, after the first 0 of the code (A is not empty: the sentinel stayed).
mlzc_b1load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_m34
mlzc_b1zero:
        ADD A,A
        JR NC,mlzc_m1
        JR Z,mlzc_b2load
; 001 and a byte: two bytes from byte - 256 back, by the copy's last LDIs.
mlzc_m2:
        PUSH HL
        LD L,(HL)               ; the byte read through the stream pointer
        LD H,0xFF
        ADD HL,DE
        JP mlzc_two
mlzc_b2load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_m2
; 000 and three bits v: one byte from v - 8 back.
mlzc_m1:
        LD C,0x1F               ; three shifts leave 0xF8 + v
        ADD A,A
        CALL Z,mlzc_reload
        RL C
        ADD A,A
        CALL Z,mlzc_reload
        RL C
        ADD A,A
        CALL Z,mlzc_reload
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        JP mlzc_loop

; A literal's flag took the group's last bit: the next group, whose first
; bit is a literal's flag or a match's first bit.
mlzc_lit_load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_lit
; 0: a match. Its second bit: 0 for 00x, 1 for 01x.
mlzc_match:
        ADD A,A
        JR NC,mlzc_b1zero
        JR Z,mlzc_b1load
mlzc_m34:
        ADD A,A
        JR NC,mlzc_m3
        JR Z,mlzc_m34load
; 011: n-1 zero bits and a one, then n bits: the length is 2^n + bits + 2.
; n = 1 goes aside; for more, the marker in C moves right with every zero;
; when the one comes, it is shifted in as the top bit of the value and the
; marker stops the read after n more bits. Seven zeros empty C: that is the
; end marker (eight zeros and a one), whose last bits need not be read.
mlzc_long:
        ADD A,A
        JR C,mlzc_long1
mlzc_long2:
        LD C,0x40               ; the marker after the first zero
mlzc_prefix:
        SRL C
        RET Z
        ADD A,A
        JR NC,mlzc_prefix
        JR Z,mlzc_prefload
mlzc_pref1:
        RL C
mlzc_value:
        ADD A,A
        JR Z,mlzc_valload
mlzc_val2:
        RL C
        JR NC,mlzc_value
        DEFB 0xD2               ; JP NC,nn, never taken (carry is the marker):
                                ; skips the next two bytes, for 2 T less than
                                ; a jump to the displacement code
; 010: the length is 3; C holds the length less two.
mlzc_m3:
        LD C,1
; The displacement code: 0 and a byte (high byte 0xFF), or 1, four bits h
; and a byte (high byte h - 17, from 0xFF with h shifted in, less one).
mlzc_disp:
        ADD A,A
        LD B,0xFF
        JR NC,mlzc_copy
        JR Z,mlzc_dispload
mlzc_far:
        ADD A,A
        JR Z,mlzc_fl1
mlzc_fb1:
        RL B
        ADD A,A
        JR Z,mlzc_fl2
mlzc_fb2:
        RL B
        ADD A,A
        JR Z,mlzc_fl3
mlzc_fb3:
        RL B
        ADD A,A
        CALL Z,mlzc_reload
        RL B
        DEC B
; B = high byte of the displacement, C = length less two, HL at the byte.
mlzc_copy:
        PUSH HL
        LD L,(HL)               ; the byte read through the stream pointer
        LD H,B
        LD B,0
        ADD HL,DE
        LDIR
mlzc_two:
        LDI
        LDI
        POP HL
        INC HL
; The first bit of a code: 1 a literal, 0 a match. Two literals a round.
mlzc_loop:
        ADD A,A
        JR NC,mlzc_match
        JR Z,mlzc_lit_load
mlzc_lit:
        LDI
        ADD A,A
        JR NC,mlzc_match
        JR Z,mlzc_lit_load
        LDI
        ADD A,A
        JR NC,mlzc_match
        JP NZ,mlzc_lit
        JR mlzc_lit_load

; The group loads of the places above, each back to the side its bit
; chooses.
mlzc_longload:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_n1
        JR mlzc_long2
mlzc_valload:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR mlzc_val2
mlzc_prefload:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_pref1
        JR mlzc_prefix
mlzc_m34load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_long
        JR mlzc_m3
mlzc_dispload:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_far
        JR mlzc_copy
; 0111 and a bit v: the length is 4 + v.
mlzc_long1:
        JR Z,mlzc_longload
mlzc_n1:
        LD C,1                  ; one shift leaves 2 + v, the length less two
        ADD A,A
        CALL Z,mlzc_reload
        RL C
        JP mlzc_disp
mlzc_fl1:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR mlzc_fb1
mlzc_fl2:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR mlzc_fb2
mlzc_fl3:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR mlzc_fb3

; Loads the next group when A has just become empty (Z and carry set by
; the ADD A,A): its first bit goes to carry.
mlzc_reload:
        IF BITS16
        EX AF,AF'               ; the waiting byte, if any, with its first bit
        RET NZ
        LD A,(HL)               ; the first byte of the group, with a new
        INC HL                  ; sentinel from the carry of the empty A
        ADC A,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ADC A,A
        IF BIGEND
        EX AF,AF'               ; the first byte holds the earlier bits
        ENDIF
        ELSE
        LD A,(HL)
        INC HL
        RLA                     ; carry was the sentinel: it stays behind
        ENDIF
        RET
