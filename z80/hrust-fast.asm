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
; With 16-bit groups each bit is ADD A,A and JR Z to a stub of its own
; (3 T-states less than CALL Z for every bit that does not end a byte); the
; stub takes the switch to the second byte or loads the next group and goes
; on where the bit was wanted. The sentinel always drops out as a set
; carry, so where a bit chooses a branch the carry is tested first: a clear
; carry is a 0 and goes its way at once, 7 T-states sooner; a set one is
; tested for Z where it lands (hstf_litchk and the hstf_c labels), before
; the code for a 1. With 8-bit groups every byte's end loads a group, and
; CALL Z costs less.
;
; Matches: the length code sets IX to the place in a run of LDIs that
; copies that many bytes (up to 127; from 128 on IX is the LDIR path and
; HL' keeps the length); the displacement code then only computes the
; source and jumps there. The run ends in the first bit of the next code,
; so the most frequent way back to it costs no jump; the other copies read
; the next code's first two bits in place. Literal runs enter a run of 42
; LDIs of their own. The expandable class's high bits are read by an
; unrolled run of steps; DE' holds the step to enter, one step earlier for
; each expansion code.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 1484 bytes, 8 = 1066, 16be = 1486, 16le-zxh = 1515 (the
;          runs of LDIs and the stubs of the bits take most of it)
;   speed: 79.3 T/byte over the corpus, worst file 112.7 T/byte
;          (font_gdc_4fonts_4x768.bin); 8-bit groups 79.7 T/byte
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
        JP hstf_main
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
        POP HL                  ; every copy ends in the code's first bit
hstf_main:
        ADD A,A
        IF BITS16
        JR NC,hstf_0
hstf_litchk:                    ; a set carry is a 1 or the sentinel
        JR Z,hstf_p2
        ELSE
        CALL Z,hstf_pop
        JR NC,hstf_0
        ENDIF
hstf_literal:
        LDI                     ; 1: a literal
        ADD A,A
        IF BITS16
        JR C,hstf_litchk
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_literal
        ENDIF
hstf_r2:
hstf_0:
        ADD A,A
        IF BITS16
        JP C,hstf_c3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_01
        ENDIF
hstf_r3:
        ADD A,A
        IF BITS16
        JR C,hstf_c4
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_001
        ENDIF
hstf_r4:
        LD C,0xFF               ; 000: one byte from 1 to 8 back
        ADD A,A
        IF BITS16
        JR Z,hstf_p5
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r5:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p6
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r6:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p7
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r7:
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF
        IF BITS16
hstf_p2:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_literal
        JP hstf_r2
hstf_p5:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r5
hstf_p6:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r6
hstf_p7:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r7
        ENDIF

        IF BITS16
hstf_p4:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_001
        JP hstf_r4
hstf_c4:
        JR Z,hstf_p4
        ENDIF
hstf_001:
        ADD A,A
        IF BITS16
        JP NC,hstf_0010
        JR Z,hstf_p9
        ELSE
        CALL Z,hstf_pop
        JP NC,hstf_0010
        ENDIF
hstf_r9:
        ADD A,A
        IF BITS16
        JR NC,hstf_00110
        JR Z,hstf_p10
        ELSE
        CALL Z,hstf_pop
        JR NC,hstf_00110
        ENDIF
hstf_r10:
        LD C,0xFF               ; 00111: 5 bits, 1 to 32 back
        ADD A,A
        IF BITS16
        JR Z,hstf_p11
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r11:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p12
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r12:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p13
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r13:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p14
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r14:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p15
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r15:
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
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF
        IF BITS16
hstf_p9:
        EX AF,AF'
        CALL Z,hstf_load
        JP NC,hstf_0010
        JP hstf_r9
hstf_p10:
        EX AF,AF'
        CALL Z,hstf_load
        JP NC,hstf_00110
        JP hstf_r10
hstf_p11:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r11
hstf_p12:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r12
hstf_p13:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r13
hstf_p14:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r14
hstf_p15:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r15
        ENDIF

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
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF

hstf_0010:
        ADD A,A                 ; 00101: 257 to 512 back, 00100: 513 to 768
        IF BITS16
        JR Z,hstf_p18
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r18:
        LD B,0xFE
        LD C,(HL)
        INC HL
        JP C,hstf_copy2
        DEC B
        JP hstf_copy2
        IF BITS16
hstf_p18:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r18
        ENDIF

        IF BITS16
hstf_p3:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_01
        JP hstf_r3
hstf_c3:
        JR Z,hstf_p3
        ENDIF
hstf_01:
        ADD A,A
        IF BITS16
        JP C,hstf_c19
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_011
        ENDIF
hstf_r19:
        LD IX,hstf_copy_end-6   ; 010: 3 bytes
hstf_disp:                      ; the displacement code; IX: the copy
        ADD A,A
        IF BITS16
        JR C,hstf_c20
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_disp_1
        ENDIF
hstf_r20:
        ADD A,A
        IF BITS16
        JR NC,hstf_d00
        JR Z,hstf_p21
hstf_r21:
        LD C,(HL)               ; 01: 33 to 256 back, unless 0xE0 and up
        INC HL
        LD B,0xFF
        ELSE
        CALL Z,hstf_pop
        LD C,(HL)
        INC HL
        LD B,0xFE
        JR NC,hstf_copy         ; 00: 257 to 512 back
        INC B                   ; 01: 33 to 256 back, unless 0xE0 and up
        ENDIF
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
        IF BITS16
hstf_p21:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_r21
hstf_d00:                       ; 00: 257 to 512 back
        LD C,(HL)
        INC HL
        PUSH HL
        LD H,0xFE
        LD L,C
        ADD HL,DE
        JP (IX)
        ENDIF

        IF BITS16
hstf_p20:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_disp_1
        JP hstf_r20
hstf_c20:
        JR Z,hstf_p20
        ENDIF
hstf_disp_1:
        ADD A,A
        IF BITS16
        JR C,hstf_c22
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_far
        ENDIF
hstf_r22:
        LD C,0xFF               ; 10: 5 bits, 1 to 32 back
        ADD A,A
        IF BITS16
        JR Z,hstf_p23
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r23:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p24
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r24:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p25
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r25:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p26
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r26:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p27
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r27:
        RL C
        LD B,0xFF
hstf_copy:                      ; BC: the displacement
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)
        IF BITS16
hstf_p23:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r23
hstf_p24:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r24
hstf_p25:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r25
hstf_p26:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r26
hstf_p27:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r27
        ENDIF

        IF BITS16
hstf_p22:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_far
        JP hstf_r22
hstf_c22:
        JR Z,hstf_p22
        ENDIF
hstf_far:                       ; 11: the expandable class
        LD B,0xFF
        EXX
        PUSH DE                 ; the first step for the current bit count
        EXX
        RET
hstf_high_8:
        ADD A,A
        IF BITS16
        JR Z,hstf_p28
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r28:
        RL B
hstf_high_7:
        ADD A,A
        IF BITS16
        JR Z,hstf_p29
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r29:
        RL B
hstf_high_6:
        ADD A,A
        IF BITS16
        JR Z,hstf_p30
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r30:
        RL B
hstf_high_5:
        ADD A,A
        IF BITS16
        JR Z,hstf_p31
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r31:
        RL B
hstf_high_4:
        ADD A,A
        IF BITS16
        JR Z,hstf_p32
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r32:
        RL B
hstf_high_3:
        ADD A,A
        IF BITS16
        JR Z,hstf_p33
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r33:
        RL B
hstf_high_2:
        ADD A,A
        IF BITS16
        JR Z,hstf_p34
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r34:
        RL B
hstf_high_1:
        ADD A,A
        IF BITS16
        JR Z,hstf_p35
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r35:
        RL B
        LD C,(HL)
        INC HL
        PUSH HL                 ; hstf_copy once more, saving a jump
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)
        IF BITS16
hstf_p28:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r28
hstf_p29:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r29
hstf_p30:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r30
hstf_p31:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r31
hstf_p32:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r32
hstf_p33:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r33
hstf_p34:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r34
hstf_p35:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r35
        ENDIF

        IF BITS16
hstf_p53:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_three_short
        JP hstf_r53
hstf_c53:
        JR Z,hstf_p53
        ENDIF
hstf_three_short:               ; 011001: 4 bits, 1 to 16 back
        LD C,0xFF
        ADD A,A
        IF BITS16
        JR Z,hstf_p36
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r36:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p37
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r37:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p38
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r38:
        RL C
        ADD A,A
        IF BITS16
        JR Z,hstf_p39
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r39:
        RL C
        JR hstf_three
        IF BITS16
hstf_p36:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r36
hstf_p37:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r37
hstf_p38:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r38
hstf_p39:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r39
        ENDIF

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
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF

        IF BITS16
hstf_p19:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_011
        JP hstf_r19
hstf_c19:
        JR Z,hstf_p19
        ENDIF
hstf_011:
        ADD A,A
        IF BITS16
        JR C,hstf_c41
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_0111
        ENDIF
hstf_r41:
        ADD A,A
        IF BITS16
        JP NC,hstf_01100
        JR Z,hstf_p42
        ELSE
        CALL Z,hstf_pop
        JP NC,hstf_01100
        ENDIF
hstf_r42:
        LD IX,hstf_copy_end-8   ; 01101: 4 bytes
        JP hstf_disp
        IF BITS16
hstf_p42:
        EX AF,AF'
        CALL Z,hstf_load
        JP NC,hstf_01100
        JP hstf_r42
        ENDIF

        IF BITS16
hstf_p41:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_0111
        JP hstf_r41
hstf_c41:
        JR Z,hstf_p41
        ENDIF
hstf_0111:
        ADD A,A
        IF BITS16
        JR C,hstf_c43
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_pairs
        ENDIF
hstf_r43:
        LD IX,hstf_copy_end-10  ; 01110: 5 bytes
        JP hstf_disp

        IF BITS16
hstf_p43:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_pairs
        JP hstf_r43
hstf_c43:
        JR Z,hstf_p43
        ENDIF
hstf_pairs:                     ; 01111: 6 bytes and up to three pairs, each
                                ; pair decoded in place with its own copy
hstf_pairs_6:
        ADD A,A
        IF BITS16
        JR C,hstf_c44
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_pairs_6_1
        ENDIF
hstf_r44:
        ADD A,A
        IF BITS16
        JR Z,hstf_p45
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r45:
        LD IX,hstf_copy_end-12
        JP NC,hstf_disp
        LD IX,hstf_copy_end-14
        JP hstf_disp
        IF BITS16
hstf_p45:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r45
        ENDIF
        IF BITS16
hstf_p44:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_pairs_6_1
        JP hstf_r44
hstf_c44:
        JR Z,hstf_p44
        ENDIF
hstf_pairs_6_1:
        ADD A,A
        IF BITS16
        JR Z,hstf_p46
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r46:
        LD IX,hstf_copy_end-16
        JP NC,hstf_disp
hstf_pairs_9:
        ADD A,A
        IF BITS16
        JR C,hstf_c47
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_pairs_9_1
        ENDIF
hstf_r47:
        ADD A,A
        IF BITS16
        JR Z,hstf_p48
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r48:
        LD IX,hstf_copy_end-18
        JP NC,hstf_disp
        LD IX,hstf_copy_end-20
        JP hstf_disp
        IF BITS16
hstf_p46:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r46
hstf_p48:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r48
        ENDIF
        IF BITS16
hstf_p47:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_pairs_9_1
        JP hstf_r47
hstf_c47:
        JR Z,hstf_p47
        ENDIF
hstf_pairs_9_1:
        ADD A,A
        IF BITS16
        JR Z,hstf_p49
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r49:
        LD IX,hstf_copy_end-22
        JP NC,hstf_disp
hstf_pairs_12:
        ADD A,A
        IF BITS16
        JR C,hstf_c50
        ELSE
        CALL Z,hstf_pop
        JR C,hstf_pairs_12_1
        ENDIF
hstf_r50:
        ADD A,A
        IF BITS16
        JR Z,hstf_p51
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r51:
        LD IX,hstf_copy_end-24
        JP NC,hstf_disp
        LD IX,hstf_copy_end-26
        JP hstf_disp
        IF BITS16
hstf_p49:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r49
hstf_p51:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r51
        ENDIF
        IF BITS16
hstf_p50:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_pairs_12_1
        JP hstf_r50
hstf_c50:
        JR Z,hstf_p50
        ENDIF
hstf_pairs_12_1:
        ADD A,A
        IF BITS16
        JR Z,hstf_p52
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r52:
        LD IX,hstf_copy_end-28
        JP NC,hstf_disp
        LD IX,hstf_copy_end-30
        JP hstf_disp
        IF BITS16
hstf_p52:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r52
        ENDIF

hstf_01100:
        ADD A,A
        IF BITS16
        JP C,hstf_c53   ; 011001
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_three_short   ; 011001
        ENDIF
hstf_r53:
        ADD A,A
        IF BITS16
        JP C,hstf_c54           ; 0110001
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_run           ; 0110001
        ENDIF
hstf_r54:
        LD B,0                  ; 0110000: 7 bits into B
        ADD A,A
        IF BITS16
        JR Z,hstf_p55
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r55:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p56
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r56:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p57
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r57:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p58
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r58:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p59
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r59:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p60
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r60:
        RL B
        ADD A,A
        IF BITS16
        JR Z,hstf_p61
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r61:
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
        IF BITS16
hstf_p55:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r55
hstf_p56:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r56
hstf_p57:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r57
hstf_p58:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r58
hstf_p59:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r59
hstf_p60:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r60
hstf_p61:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r61
        ENDIF

hstf_v_chain:                   ; 16 to 127 bytes: into the run of LDIs too
        ADD A,A                 ; 2n bytes before the end
        NEG
        LD C,A
        LD B,0xFF
        POP AF
        LD IX,hstf_copy_end
        ADD IX,BC
        JP hstf_disp

hstf_long:                      ; HL: the source, the stream pointer stacked
        EXX
        PUSH HL
        EXX
        POP BC
        LDIR
        POP HL
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF

        IF BITS16
hstf_p54:
        EX AF,AF'
        CALL Z,hstf_load
        JP C,hstf_run
        JP hstf_r54
hstf_c54:
        JR Z,hstf_p54
        ENDIF
hstf_run:                       ; 4 bits: 12 to 42 bytes stored as they are
        LD C,0x10
hstf_run_bits:
        ADD A,A
        IF BITS16
        JR Z,hstf_p63
        ELSE
        CALL Z,hstf_pop
        ENDIF
hstf_r63:
        RL C
        JR NC,hstf_run_bits
        PUSH AF                 ; n = 2x + 12 bytes: into the run of LDIs
        LD A,C                  ; 2n = 4x + 24 bytes before its end (LDIs
        ADD A,A                 ; cost 5 T-states a byte less than LDIR)
        ADD A,A
        CPL
        LD C,A
        POP AF
        LD B,0xFF
        LD IX,hstf_run_end-23
        ADD IX,BC
        JP (IX)
        IF BITS16
hstf_p63:
        EX AF,AF'
        CALL Z,hstf_load
        JP hstf_r63
        ENDIF
hstf_run_42:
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
hstf_run_end:
        ADD A,A                 ; the next code's first bit, read here
        IF BITS16
        JP C,hstf_litchk
        ADD A,A                 ; the second bit as at hstf_0
        JP C,hstf_c3
        JP hstf_r3
        ELSE
        CALL Z,hstf_pop
        JP C,hstf_literal
        JP hstf_0
        ENDIF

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
