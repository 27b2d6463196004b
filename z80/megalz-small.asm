; MegaLZ depacker, size first.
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
; Stack:    6 bytes besides the return address (the match length, then
;           two nested calls for bits, or the stream pointer for a copy).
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
; Every bit is taken in line by ADD A,A and CALL Z to the group load (14 T
; a bit when no group is loaded, against 32 T for a call per bit). With
; 16-bit groups both bytes are read when the group is loaded; the one with
; the later bits waits in A', already shifted, with its first bit in F'.
; A' holds zero with Z set when no byte waits.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  8 = 88 bytes, 16le = 97 bytes, 16be = 98 bytes
;   speed: 99.20 T/byte over the corpus, worst file 141.26 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout)

mlzs_depack:
        IF BITS16
        XOR A                   ; A' = zero with Z and carry: no byte waits
        SCF
        EX AF,AF'
        ENDIF
        LD A,0x80               ; empty reservoir: the first bit loads a group
mlzs_literal:
        LDI                     ; the first byte comes raw; then each literal
mlzs_loop:
        ADD A,A
        CALL Z,mlzs_reload
        JR C,mlzs_literal
; 0xx: the two bits k go into C (B = 0 for the length pushed below and for
; the displacement's high byte). The length pushed is k for the short
; matches (the copy adds one) and is replaced for 011.
        LD BC,0x0040
        CALL mlzs_getbits
        PUSH BC
; 000: three bits v, displacement v - 8. The bits come back with S set
; (C = 0xF8 + v), which no other code has here (C = k, below 4): one test
; takes the three bits and the copy, and the others pass on at 20 T.
        CALL Z,mlzs_bits3
        JP M,mlzs_copy
        DEC C
        JR Z,mlzs_byte          ; 001: two bytes, displacement byte - 256
        DEC C
        JR Z,mlzs_disp          ; 010: three bytes and a displacement code
; 011: n-1 zero bits and a one, then n bits: the length is 2^n + bits + 2.
; The marker in C moves right with every zero; when the one comes, it is
; shifted in as the top bit of the value and the marker stops the read after
; n more bits. Seven zeros empty C: that is the end marker (eight zeros and a
; one), whose last bits need not be read.
        POP BC                  ; not a short match: k = 3 goes
        LD C,0x80
mlzs_prefix:
        SRL C
        RET Z
        ADD A,A
        CALL Z,mlzs_reload
        JR NC,mlzs_prefix
        CALL mlzs_shift_in
        INC C                   ; with the copy's one: + 2
        PUSH BC
; The displacement code: 0 and a byte, or 1, four bits h and a byte. B holds
; the high byte plus one (0 near, 0xF0 + h far), taken back after the
; addition.
mlzs_disp:
        ADD A,A
        CALL Z,mlzs_reload
        JR NC,mlzs_byte
        LD C,0x1F               ; four bits with a marker: C = 0xF0 + h
        CALL mlzs_getbits
        LD B,C
mlzs_byte:
        LD C,(HL)
        INC HL
mlzs_copy:
        EX (SP),HL              ; the stream pointer goes where the length was
        INC L                   ; the length less one was pushed
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        DEC H
        POP BC
        LDIR
        POP HL
        JR mlzs_loop
mlzs_bits3:
        LD C,0x3F               ; three bits with a marker: C = 0xF8 + v
; Shifts bits into C until the marker bit, the highest set bit of C on entry,
; comes out into carry; entered at mlzs_shift_in with a bit in carry.
mlzs_getbits:
        ADD A,A
        CALL Z,mlzs_reload
mlzs_shift_in:
        RL C
        JR NC,mlzs_getbits
        RET

; Loads the next group when A has just become empty (Z and carry set by
; the ADD A,A): its first bit goes to carry.
mlzs_reload:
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
