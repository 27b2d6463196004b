; Hrust 1.x depacker, speed first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, IX, AF', BC', DE', HL'. IY is left alone.
; Stack:    see the figures below; the ZX header waits there until the end.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
; Reads:    the packed stream strictly in order. The next bit group is loaded
;           as soon as the last bit of the current one is taken, as zirp's
;           reader does, so the depacker runs in place at the margin zirp
;           prints (the packed file ends that many bytes past the end of the
;           result). When the end marker's last bit ends a group, the next
;           group is loaded all the same: up to 1 byte (8-bit groups) or 2
;           bytes (16-bit groups) past the end of the packed file are read.
; Checks:   none; the stream is taken to be one zirp wrote (no length 0 in
;           the long form, at most 6 expansion codes).
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: ADD A,A hands out the next bit in carry. A holds the bits of the
; current byte of the group followed by a sentinel 1 that stands where the
; byte's last bit was, so A becomes zero exactly when that last bit is asked
; for; hstf_pop then supplies it. With 8-bit groups the group itself waits
; in A' for its last bit. With 16-bit groups the second byte waits in A',
; already with its sentinel, and F' holds the first byte's last bit in carry
; and NZ: the switch to the second byte is one EX AF,AF'. After it F' holds
; the Z of the emptied reservoir, which tells hstf_pop that the group is
; used up; the second byte's last bit then comes from B'.
;
; Matches: the length code sets IX to the place in a run of LDIs that
; copies that many bytes (up to 127; from 128 on IX is the LDIR path and
; HL' keeps the length); the displacement code then only computes the
; source and jumps there. The expandable class's high bits are read by an
; unrolled run of steps; DE' holds the step to enter, one step earlier for
; each expansion code.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 994 bytes, 8 = 977, 16be = 996, 16le-zxh = 1025 (most of it
;          the run of 127 LDIs)
;   speed: 85.2 T/byte over the corpus, worst file 121.8 T/byte
;          (font_gdc_4fonts_4x768.bin); 8-bit groups 81.0 T/byte
;   stack: 4 bytes besides the return address; 16 with the ZX header

hstf_depack:
        IF ZXHEADER
        LD A,6                  ; the header as 6 words on the stack, read in
hstf_header:                    ; order: the tail bytes are the last 3
        LD C,(HL)
        INC HL
        LD B,(HL)
        INC HL
        PUSH BC
        DEC A
        JR NZ,hstf_header
        ENDIF
        EXX
        LD DE,hstf_high_2       ; 2 high bits in the expandable class
        EXX
        IF BITS16
        CALL hstf_load
        ELSE
        CALL hstf_pop
        ENDIF
        LDI                     ; the first byte is stored as it is
hstf_main:
        ADD A,A
        CALL Z,hstf_pop
        JR NC,hstf_0
hstf_literal:
        LDI                     ; 1: a literal
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_literal
hstf_0:
        ADD A,A
        CALL Z,hstf_pop
        JP C,hstf_01
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_001
        LD C,0xFF               ; 000: one byte from 1 to 8 back
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_001:
        ADD A,A
        CALL Z,hstf_pop
        JR NC,hstf_0010
        ADD A,A
        CALL Z,hstf_pop
        JR NC,hstf_00110
        LD C,0xFF               ; 00111: 5 bits, 1 to 32 back
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
hstf_copy2_ff:
        LD B,0xFF
hstf_copy2:                     ; BC: the displacement of a two-byte match
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_00110:
        LD C,(HL)               ; 00110: 33 to 256 back, unless 0xE0 and up
        INC HL
        BIT 7,C
        JR Z,hstf_copy2_ff
        BIT 6,C
        JR Z,hstf_copy2_ff
        BIT 5,C
        JR Z,hstf_copy2_ff
        LD B,C
        INC B
        INC B
        JR Z,hstf_expand
        PUSH AF                 ; a three-byte code with an even displacement
        LD A,C
        RLCA
        XOR 2
        JP hstf_three_a

hstf_expand:                    ; 0xFE: one more high bit from now on
        EXX
        LD HL,hstf_high_1-hstf_high_2
        EX DE,HL
        OR A
        SBC HL,DE
        EX DE,HL
        EXX
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_0010:
        ADD A,A                 ; 00101: 257 to 512 back, 00100: 513 to 768
        CALL Z,hstf_pop
        LD B,0xFE
        LD C,(HL)
        INC HL
        JR C,hstf_copy2
        DEC B
        JR hstf_copy2

hstf_01:
        ADD A,A
        CALL Z,hstf_pop
        JP C,hstf_011
        LD IX,hstf_copy_end-6   ; 010: 3 bytes
hstf_disp:                      ; the displacement code; IX: the copy
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_disp_1
        ADD A,A
        CALL Z,hstf_pop
        LD C,(HL)
        INC HL
        LD B,0xFE
        JR NC,hstf_copy         ; 00: 257 to 512 back
        INC B                   ; 01: 33 to 256 back, unless 0xE0 and up
        BIT 7,C
        JR Z,hstf_copy
        BIT 6,C
        JR Z,hstf_copy
        BIT 5,C
        JR Z,hstf_copy
        PUSH AF                 ; a three-byte code, odd displacement
        LD A,C
        RLCA
        XOR 3
        JP hstf_three_a

hstf_disp_1:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_far
        LD C,0xFF               ; 10: 5 bits, 1 to 32 back
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        LD B,0xFF
hstf_copy:                      ; BC: the displacement
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)

hstf_far:                       ; 11: the expandable class
        LD B,0xFF
        EXX
        PUSH DE                 ; the first step for the current bit count
        EXX
        RET
hstf_high_8:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_7:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_6:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_5:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_4:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_3:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_2:
        ADD A,A
        CALL Z,hstf_pop
        RL B
hstf_high_1:
        ADD A,A
        CALL Z,hstf_pop
        RL B
        LD C,(HL)
        INC HL
        JR hstf_copy

hstf_three_short:               ; 011001: 4 bits, 1 to 16 back
        LD C,0xFF
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        ADD A,A
        CALL Z,hstf_pop
        RL C
        JR hstf_three

hstf_three_a:                   ; A: the coded byte, rotated and keyed
        SUB 15
        LD C,A
        POP AF
hstf_three:                     ; C: the displacement, 1 to 79 back
        LD B,(HL)               ; the middle byte is read before anything is
        INC HL                  ; written, as zirp's reader does
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI                     ; C stays above 0, so B survives
        EX DE,HL
        LD (HL),B
        INC HL
        EX DE,HL
        INC HL
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_011:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_0111
        ADD A,A
        CALL Z,hstf_pop
        JP NC,hstf_01100
        LD IX,hstf_copy_end-8   ; 01101: 4 bytes
        JP hstf_disp

hstf_0111:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_pairs
        LD IX,hstf_copy_end-10  ; 01110: 5 bytes
        JP hstf_disp

hstf_pairs:                     ; 01111: 6 bytes and up to three pairs, each
                                ; pair decoded in place with its own copy
hstf_pairs_6:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_pairs_6_1
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-12
        JP NC,hstf_disp
        LD IX,hstf_copy_end-14
        JP hstf_disp
hstf_pairs_6_1:
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-16
        JP NC,hstf_disp
hstf_pairs_9:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_pairs_9_1
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-18
        JP NC,hstf_disp
        LD IX,hstf_copy_end-20
        JP hstf_disp
hstf_pairs_9_1:
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-22
        JP NC,hstf_disp
hstf_pairs_12:
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_pairs_12_1
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-24
        JP NC,hstf_disp
        LD IX,hstf_copy_end-26
        JP hstf_disp
hstf_pairs_12_1:
        ADD A,A
        CALL Z,hstf_pop
        LD IX,hstf_copy_end-28
        JP NC,hstf_disp
        LD IX,hstf_copy_end-30
        JP hstf_disp

hstf_01100:
        ADD A,A
        CALL Z,hstf_pop
        JP C,hstf_three_short   ; 011001
        ADD A,A
        CALL Z,hstf_pop
        JR C,hstf_run           ; 0110001
        LD B,0                  ; 0110000: 7 bits into B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        ADD A,A
        CALL Z,hstf_pop
        RL B
        PUSH AF
        LD A,B
        CP 15
        JP Z,hstf_end
        JR NC,hstf_v_chain      ; 16 and up: the length itself
        LD C,(HL)               ; below 15: B is the length's high byte
        INC HL
        POP AF
        PUSH BC                 ; the length waits in HL'
        EXX
        POP HL
        EXX
        LD IX,hstf_long
        JP hstf_disp

hstf_v_chain:                   ; 16 to 127 bytes: into the run of LDIs too
        NEG
        LD C,A
        LD B,0xFF
        POP AF
        LD IX,hstf_copy_end
        ADD IX,BC
        ADD IX,BC
        JP hstf_disp

hstf_long:                      ; HL: the source, the stream pointer stacked
        EXX
        PUSH HL
        EXX
        POP BC
        LDIR
        POP HL
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_run:                       ; 4 bits: 12 to 42 bytes stored as they are
        LD BC,0x10FF
hstf_run_bits:
        ADD A,A
        CALL Z,hstf_pop
        RL B
        JR NC,hstf_run_bits
        PUSH AF
        LD A,B
        ADD A,A
        ADD A,12
        LD C,A
        LD B,0
        POP AF
        LDIR
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_copy_127:                  ; a match of n bytes enters 2n bytes before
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
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hstf_copy_end:
        POP HL
        ADD A,A                 ; the next code's first bit, here rather
        CALL Z,hstf_pop         ; than behind a jump
        JP C,hstf_literal
        JP hstf_0

hstf_end:
        POP AF
        IF ZXHEADER
        POP BC                  ; the last two tail bytes
        POP HL
        EX (SP),HL              ; HL = the first two, the middle two kept
        EX DE,HL
        LD (HL),E
        INC HL
        LD (HL),D
        INC HL
        POP DE
        LD (HL),E
        INC HL
        LD (HL),D
        INC HL
        LD (HL),C
        INC HL
        LD (HL),B
        INC HL
        POP DE                  ; the header's first 6 bytes
        POP DE
        POP DE
        EX DE,HL
        ENDIF
        RET

        IF BITS16
hstf_pop:                       ; the sentinel dropped out
        EX AF,AF'               ; NZ: the second byte's turn, with the
        RET NZ                  ; first byte's last bit in carry
hstf_load:                      ; the group is used up: its last bit is
        IF BIGEND               ; bit 0 of B'; load the next group
        INC HL
        ENDIF
        LD A,(HL)               ; the second byte
        EXX
        LD C,B                  ; C' = the old second byte
        LD B,A
        EXX
        IF BIGEND
        DEC HL
        ELSE
        INC HL
        ENDIF
        LD A,(HL)               ; the first byte: its last bit into carry,
        OR 0x80                 ; with NZ
        RRA
        EXX
        LD A,B                  ; the second byte with its sentinel waits
        SET 0,A
        EX AF,AF'
        LD A,C
        RRA                     ; carry = the old group's last bit
        EXX
        LD A,(HL)
        INC HL
        IF BIGEND
        INC HL
        ENDIF
        SET 0,A
        RET
        ELSE
hstf_pop:                       ; the sentinel dropped out: the group's last
        LD A,(HL)               ; bit is bit 0 of A'; load the next group
        EX AF,AF'
        RRA
        LD A,(HL)
        INC HL
        SET 0,A
        RET
        ENDIF
