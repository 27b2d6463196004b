; MegaLZ depacker, compact: speed first within a couple of hundred bytes.
;
; Copyright (c) 2026 the zirp developers. Under the zlib licence (the
; LICENSE file of zirp): you may use it in any production, commercial or
; not, and change it; see that file for the few conditions.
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
;   the test for the group's end (ADD A,A and a jump, 11 or 16 T), and only
;   the 1 side tests Z. The group is loaded in line there (with 8-bit
;   groups), by a stub that jumps back to the side the new bit chooses.
; - Literals go two to a round, 34 T each but for the jump back.
; - Each length class has its own way to the copy: 000 and 001 copy by
;   LDI, 010 and the long matches share the displacement code and a copy
;   of the length less two by LDIR and two LDIs.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  8 = 220 bytes, 16le = 229 bytes, 16be = 230 bytes
;   speed: 61.72 T/byte over the corpus, worst file 79.41 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout)

mlzc_depack:
        IF BITS16
        XOR A
        SCF
        EX AF,AF'
        ENDIF
        LD A,0x80
        LDI
        JP mlzc_loop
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
mlzc_m2:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JR mlzc_two
mlzc_b2load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_m2
mlzc_m1:
        LD C,0x1F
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
mlzc_lit_load:
        IF BITS16
        CALL mlzc_reload
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        JR C,mlzc_lit
mlzc_match:
        ADD A,A
        JR NC,mlzc_b1zero
        JR Z,mlzc_b1load
mlzc_m34:
        ADD A,A
        JR NC,mlzc_m3
        JR Z,mlzc_m34load
mlzc_long:
        ADD A,A
        JR C,mlzc_long1
mlzc_long2:
        LD C,0x40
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
        JR mlzc_disp
mlzc_m3:
        LD C,1
mlzc_disp:
        ADD A,A
        LD B,0xFF
        JR NC,mlzc_copy
        JR Z,mlzc_dispload
mlzc_far:
        LD B,0x0F
        ADD A,A
        CALL Z,mlzc_reload
        RL B
        ADD A,A
        CALL Z,mlzc_reload
        RL B
        ADD A,A
        CALL Z,mlzc_reload
        RL B
        ADD A,A
        CALL Z,mlzc_reload
        RL B
        DEC B
mlzc_copy:
        PUSH HL
        LD L,(HL)
        LD H,B
        LD B,0
        ADD HL,DE
        LDIR
mlzc_two:
        LDI
        LDI
        POP HL
        INC HL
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
mlzc_long1:
        JR Z,mlzc_longload
mlzc_n1:
        LD C,1
        ADD A,A
        CALL Z,mlzc_reload
        RL C
        JR mlzc_disp
mlzc_reload:
        IF BITS16
        EX AF,AF'
        RET NZ
        LD A,(HL)
        INC HL
        ADC A,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ADC A,A
        IF BIGEND
        EX AF,AF'
        ENDIF
        ELSE
        LD A,(HL)
        INC HL
        RLA
        ENDIF
        RET
