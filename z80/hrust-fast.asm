; Hrust 1.x depacker, speed first.
;
; Copyright (c) 2026 the zirp developers. Under the zlib licence (the
; LICENSE file of zirp): you may use it in any production, commercial or
; not, and change it; see that file for the few conditions.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, IX, AF', BC', DE', HL'. IY is left alone.
; Stack:    see the figures below; the ZX header waits there until the end.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP, the stack only
;           holds pushed words.
; Reads:    the packed stream strictly in order. The next bit group is loaded
;           as soon as the last bit of the current one is taken, as zirp's
;           reader does, so the depacker runs in place at the margin zirp
;           prints (the packed file ends that many bytes past the end of the
;           result). When the end marker's last bit ends a group, the next
;           group is loaded all the same: up to 1 byte (8-bit groups) or 2
;           bytes (16-bit groups) past the end of the packed file are read.
;           While a group is loaded, its two bytes may be read twice or the
;           second before the first; nothing is written in between.
; Checks:   none; the stream is taken to be one zirp wrote (no length 0 in
;           the long form, at most 6 expansion codes).
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: ADD A,A hands out the next bit in carry. A holds the bits of one
; byte of the group but its lowest, with a sentinel 1 in the place of that
; bit, so A becomes zero exactly when the lowest bit is asked for, and a
; stub supplies it. The sentinel always drops out as a set carry, so where
; a bit chooses a branch the carry is tested first: a clear carry is a 0 and
; goes its way at once; a set one is tested for Z where it lands (the
; hstf_c labels), before the code for a 1.
;
; With 16-bit groups the decoder is there twice, one copy (labels _a) for
; the first byte of the group in A and one (_b) for the second, so that the
; program counter tells which byte A holds. While the first byte runs, the
; second waits on the stack as a pushed AF, already with its sentinel and
; with the first byte's lowest bit as its carry: when A runs empty, POP AF
; alone hands over both and the other copy goes on. The lowest bit of the
; second byte waits in the carry of F'. When the second byte runs empty, the
; stub reads the next group (the old last bit comes out of F' by one EX
; AF,AF'), pushes its second byte and goes on in the first copy: in line in
; the stubs of the more frequent bits, through hstf_ldbc or hstf_ld1 and
; hstf_ld2 in the others (in line in more of them with the default layout,
; where there is room).
; Code that reads no bits is shared by both copies: the run of LDIs, the
; three-byte code, the expansion code, the long lengths and the literal
; runs. The copy that jumps there sets Z for the second byte and NZ for the
; first (OR A or CP A, which leave A alone, where the last flags do not
; already say NZ); LDI, LDIR and ADD HL keep Z,
; and the shared code goes back to the copy that Z tells.
; With 8-bit groups there is one copy: every byte's end loads a group, whose
; lowest bit waits in A', and CALL Z costs less.
;
; Matches: the length code sets IX to the place in a run of LDIs that
; copies that many bytes (up to 42 with 16-bit groups, the longest literal
; run, and 127 with 8-bit ones; longer ones take LDIR, with the count in HL':
; with 16-bit groups LDIR copies all but the last 42 bytes and the run of
; LDIs the rest); the displacement code then only computes the source and
; jumps there. Literal runs use the same run of LDIs, with the stream pointer
; after the run stacked for its end. The expandable class's high bits are
; read by an unrolled run of steps; DE' holds the step to enter in the first
; copy and BC' in the second, one step earlier for each expansion code.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 2557 bytes, 16le-zxh = 2540, 16be = 2533, 8 = 1061 (the
;          two copies of the decoder and their stubs take most of it)
;   speed: 16le 74.33 T/byte, worst file 103.8 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 74.68, 16be 75.04, 8 79.63
;   stack: 6 bytes besides the return address with 16-bit groups (the
;          waiting byte, the stream pointer during a copy, a pushed AF), 4
;          with 8-bit groups; 18 with the ZX header
HSTF_CHAIN: EQU 42             ; the longest match the run of LDIs copies
hstf_depack:
        IF BITS16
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
        LD DE,hstf_high_2_a     ; 2 high bits in the expandable class, in
        LD BC,hstf_high_2_b     ; either copy
        EXX
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        LDI                     ; the first byte is stored as it is
        JR hstf_main_a
; ---- shared by both copies: the run of LDIs, whose end goes on with the
; first bits of the next code; in the copy for the first byte by falling
; into it
hstf_next_b:
        ADD A,A
        JP C,hstf_litchk_b
        ADD A,A
        JP C,hstf_c01_b
        JP hstf_r00_b
hstf_copy_chain:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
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
        POP HL                  ; every copy ends in the next code's first
hstf_next:                      ; bits, in the copy that Z tells
        JR Z,hstf_next_b
; ---- the copy for the first byte of a group in A
hstf_main_a:
        ADD A,A                 ; the code's first bit
        JR NC,hstf_zero_a
hstf_litchk_a:                        ; a set carry is a 1 or the sentinel
        JR Z,hstf_p_lit_a
hstf_literal_a:                       ; 1: a literal
        LDI
        ADD A,A
        JR NC,hstf_zero_a
        JR Z,hstf_p_lit_a
        LDI
        ADD A,A
        JR NC,hstf_zero_a
        JR Z,hstf_p_lit_a
        LDI
        ADD A,A
        JR NC,hstf_zero_a
        JR Z,hstf_p_lit_a
        LDI
        ADD A,A
        JR C,hstf_litchk_a
hstf_zero_a:                          ; 0
        ADD A,A
        JP C,hstf_c01_a
hstf_r00_a:                           ; 00
        ADD A,A
        JR C,hstf_c001_a
hstf_r000_a:                          ; 000: one byte from 1 to 8 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_m1a_a
hstf_r_m1a_a:
        RL C
        ADD A,A
        JR Z,hstf_p_m1b_a
hstf_r_m1b_a:
        RL C
        ADD A,A
        JR Z,hstf_p_m1c_a
hstf_r_m1c_a:
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JR C,hstf_litchk_a
        ADD A,A
        JP C,hstf_c01_a
        JP hstf_r00_a
hstf_p_lit_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_literal_b
        JP hstf_zero_b
hstf_p_m1a_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_m1a_b
hstf_p_m1b_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_m1b_b
hstf_p_m1c_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_m1c_b
hstf_c001_a:
        JR Z,hstf_p_001_a
hstf_k001_a:                          ; 001
        ADD A,A
        JR NC,hstf_k0010_a
        JR Z,hstf_p_0011_a
hstf_r0011_a:                         ; 0011
        ADD A,A
        JR NC,hstf_k00110_a
        JR Z,hstf_p_00111_a
hstf_r00111_a:                        ; 00111: 5 bits, 1 to 32 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_t1_a
hstf_r_t1_a:
        RL C
        ADD A,A
        JR Z,hstf_p_t2_a
hstf_r_t2_a:
        RL C
        ADD A,A
        JR Z,hstf_p_t3_a
hstf_r_t3_a:
        RL C
        ADD A,A
        JR Z,hstf_p_t4_a
hstf_r_t4_a:
        RL C
        ADD A,A
        JR Z,hstf_p_t5_a
hstf_r_t5_a:
        RL C
        LD B,0xFF
hstf_copy2_a:                         ; BC: the displacement of a two-byte match
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JP C,hstf_litchk_a
        ADD A,A
        JR C,hstf_c01_a
        JP hstf_r00_a
hstf_p_001_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_k001_b
        JP hstf_r000_b
hstf_p_0011_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_r0011_b
        JP hstf_k0010_b
hstf_p_00111_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_r00111_b
        JP hstf_k00110_b
hstf_p_t1_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_t1_b
hstf_p_t2_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_t2_b
hstf_p_t3_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_t3_b
hstf_p_t4_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_t4_b
hstf_p_t5_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_t5_b

hstf_k0010_a:
        ADD A,A                 ; 00101: 257 to 512 back, 00100: 513 to 768
        JR Z,hstf_p_0010x_a
hstf_r0010x_a:
        LD B,0xFE
        LD C,(HL)
        INC HL
        JR C,hstf_copy2_a
        DEC B
        JP hstf_copy2_a
hstf_p_0010x_a:
        POP AF                  ; the low byte of the group
        JP hstf_r0010x_b

hstf_k00110_a:
        LD B,A                  ; 00110: 33 to 256 back, unless 0xE0 and up;
        LD A,(HL)               ; the bits wait in B while A tests the byte
        INC HL
        CP 0xE0
        JR NC,hstf_k00110t_a
        PUSH HL
        LD H,0xFF
        LD L,A
        LD A,B
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JP C,hstf_litchk_a
        ADD A,A
        JP C,hstf_c01_a
        JP hstf_r00_a
hstf_k00110e_a:
        LD A,B
        JR hstf_expand_a
hstf_k00110t_a:
        CP 0xFE
        JR Z,hstf_k00110e_a
        RLCA                    ; a three-byte code with an even displacement
        XOR 2
        SUB 15                  ; NZ: going on in the copy for byte 1
        LD C,A
        LD A,B
        JP hstf_three

hstf_expand_a:                        ; 0xFE: one more high bit from now on
        OR A                    ; NZ: going on in the copy for byte 1
        JP hstf_expand

hstf_c01_a:
        JR Z,hstf_p_01_a
hstf_k01_a:                           ; 01
        ADD A,A
        JP C,hstf_c011_a
hstf_r010_a:
        LD IX,hstf_copy_end-6       ; 010: 3 bytes
hstf_disp_a:                          ; the displacement code; IX: the copy
        ADD A,A
        JR C,hstf_cd1_a
hstf_rd0_a:
        ADD A,A
        JR NC,hstf_d00_a
        JR Z,hstf_p_d01_a
hstf_rd01_a:
        LD B,A                  ; 01: 33 to 256 back, unless 0xE0 and up;
        LD A,(HL)               ; the bits wait in B while A tests the byte
        INC HL
        CP 0xE0                 ; below: NZ, the copy ends in the copy for
        JR NC,hstf_rd01t_a      ; byte 1
        PUSH HL
        LD H,0xFF
        LD L,A
        LD A,B
        ADD HL,DE
        JP (IX)
hstf_rd01t_a:                 ; a three-byte code, odd displacement
        RLCA
        XOR 3
        SUB 15                  ; NZ: going on in the copy for byte 1
        LD C,A
        LD A,B
        JP hstf_three
hstf_d00s_a:
        OR A                    ; NZ: the copy ends in the copy for byte 1
hstf_d00_a:                           ; 00: 257 to 512 back
        LD C,(HL)
        INC HL
        PUSH HL
        LD H,0xFE
        LD L,C
        ADD HL,DE
        JP (IX)
hstf_p_01_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_k01_b
        JP hstf_r00_b
hstf_p_d01_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_rd01_b
        JP hstf_d00s_b
hstf_p_d1_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_kd1_b
        JP hstf_rd0_b
hstf_cd1_a:
        JR Z,hstf_p_d1_a
hstf_kd1_a:
        ADD A,A
        JR C,hstf_cd11_a
hstf_rd10_a:
        LD C,0xFF               ; 10: 5 bits, 1 to 32 back
        ADD A,A
        JR Z,hstf_p_e1_a
hstf_r_e1_a:
        RL C
        ADD A,A
        JR Z,hstf_p_e2_a
hstf_r_e2_a:
        RL C
        ADD A,A
        JR Z,hstf_p_e3_a
hstf_r_e3_a:
        RL C
        ADD A,A
        JR Z,hstf_p_e4_a
hstf_r_e4_a:
        RL C
        ADD A,A
        JR Z,hstf_p_e5_a
hstf_r_e5_a:
        RL C                    ; NZ: the copy ends in the copy for byte 1
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        JP (IX)
hstf_p_e1_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_e1_b
hstf_p_e2_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_e2_b
hstf_p_e3_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_e3_b
hstf_p_e4_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_e4_b
hstf_p_e5_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_e5_b
hstf_p_d11_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_far_b
        JP hstf_rd10_b
hstf_cd11_a:
        JR Z,hstf_p_d11_a
hstf_far_a:                           ; 11: the expandable class
        LD B,0xFF
        EXX
        PUSH DE                 ; the first step for the current bit count
        EXX
        RET
hstf_p_h5_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h5_b
hstf_p_h6_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h6_b
hstf_p_h7_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h7_b
hstf_p_h8_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h8_b
hstf_high_8_a:
        ADD A,A
        JR Z,hstf_p_h8_a
hstf_r_h8_a:
        RL B
hstf_high_7_a:
        ADD A,A
        JR Z,hstf_p_h7_a
hstf_r_h7_a:
        RL B
hstf_high_6_a:
        ADD A,A
        JR Z,hstf_p_h6_a
hstf_r_h6_a:
        RL B
hstf_high_5_a:
        ADD A,A
        JR Z,hstf_p_h5_a
hstf_r_h5_a:
        RL B
hstf_high_4_a:
        ADD A,A
        JR Z,hstf_p_h4_a
hstf_r_h4_a:
        RL B
hstf_high_3_a:
        ADD A,A
        JR Z,hstf_p_h3_a
hstf_r_h3_a:
        RL B
hstf_high_2_a:
        ADD A,A
        JR Z,hstf_p_h2_a
hstf_r_h2_a:
        RL B
hstf_high_1_a:
        ADD A,A
        JR Z,hstf_p_h1_a
hstf_r_h1_a:
        RL B
        OR A                    ; NZ: the copy ends in the copy for byte 1
        LD C,(HL)
        INC HL
        PUSH HL                 ; the copy as at hstf_copy, saving a jump
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)
hstf_p_h4_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h4_b
hstf_p_h3_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h3_b
hstf_p_h2_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h2_b
hstf_p_h1_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_h1_b

hstf_three_short_a:                   ; 011001: 4 bits, 1 to 16 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_s1_a
hstf_r_s1_a:
        RL C
        ADD A,A
        JR Z,hstf_p_s2_a
hstf_r_s2_a:
        RL C
        ADD A,A
        JR Z,hstf_p_s3_a
hstf_r_s3_a:
        RL C
        ADD A,A
        JR Z,hstf_p_s4_a
hstf_r_s4_a:
        RL C                    ; NZ: going on in the copy for byte 1
        JP hstf_three
hstf_p_s1_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_s1_b
hstf_p_s2_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_s2_b
hstf_p_s3_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_s3_b
hstf_p_s4_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_s4_b
hstf_p_011_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_k011_b
        JP hstf_r010_b
hstf_c011_a:
        JR Z,hstf_p_011_a
hstf_k011_a:
        ADD A,A
        JP C,hstf_c0111_a
hstf_r0110_a:
        ADD A,A
        JP NC,hstf_k01100_a
        JR Z,hstf_p_01101_a
hstf_r01101_a:
        LD IX,hstf_copy_end-8       ; 01101: 4 bytes
        JP hstf_disp_a
hstf_p_01101_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_r01101_b
        JP hstf_k01100_b
hstf_p_0111_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_k0111_b
        JP hstf_r0110_b
hstf_c0111_a:
        JR Z,hstf_p_0111_a
hstf_k0111_a:
        ADD A,A
        JP C,hstf_c01111_a
hstf_r01110_a:
        LD IX,hstf_copy_end-10      ; 01110: 5 bytes
        JP hstf_disp_a
hstf_p_01111_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_k01111_b
        JP hstf_r01110_b
hstf_c01111_a:
        JR Z,hstf_p_01111_a
hstf_k01111_a:                        ; 01111: 6 bytes and up to three pairs
        ADD A,A
        JR C,hstf_cq1_a
hstf_rq0_a:
        ADD A,A
        JR Z,hstf_p_q0b_a
hstf_rq0b_a:
        JR C,hstf_rq0c_a
        LD IX,hstf_copy_end-12
        JP hstf_disp_a
hstf_rq0c_a:
        LD IX,hstf_copy_end-14
        JP hstf_disp_a
hstf_p_q0b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq0b_b
hstf_p_q1_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_kq1_b
        JP hstf_rq0_b
hstf_cq1_a:
        JR Z,hstf_p_q1_a
hstf_kq1_a:
        ADD A,A
        JR Z,hstf_p_q1b_a
hstf_rq1b_a:
        JR C,hstf_rq1c_a
        LD IX,hstf_copy_end-16
        JP hstf_disp_a
hstf_rq1c_a:
        ADD A,A                 ; 11: 9 bytes and up
        JR C,hstf_cq2_a
hstf_rq2_a:
        ADD A,A
        JR Z,hstf_p_q2b_a
hstf_rq2b_a:
        JR C,hstf_rq2c_a
        LD IX,hstf_copy_end-18
        JP hstf_disp_a
hstf_rq2c_a:
        LD IX,hstf_copy_end-20
        JP hstf_disp_a
hstf_p_q1b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq1b_b
hstf_p_q2b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq2b_b
hstf_p_q2_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_kq2_b
        JP hstf_rq2_b
hstf_cq2_a:
        JR Z,hstf_p_q2_a
hstf_kq2_a:
        ADD A,A
        JR Z,hstf_p_q3b_a
hstf_rq3b_a:
        JR C,hstf_rq3c_a
        LD IX,hstf_copy_end-22
        JP hstf_disp_a
hstf_rq3c_a:
        ADD A,A                 ; 11: 12 bytes and up
        JR C,hstf_cq4_a
hstf_rq4_a:
        ADD A,A
        JR Z,hstf_p_q4b_a
hstf_rq4b_a:
        LD IX,hstf_copy_end-24
        JP NC,hstf_disp_a
        LD IX,hstf_copy_end-26
        JP hstf_disp_a
hstf_p_q3b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq3b_b
hstf_p_q4b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq4b_b
hstf_p_q4_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_kq4_b
        JP hstf_rq4_b
hstf_cq4_a:
        JR Z,hstf_p_q4_a
hstf_kq4_a:
        ADD A,A
        JR Z,hstf_p_q5b_a
hstf_rq5b_a:
        JR C,hstf_rq5c_a
        LD IX,hstf_copy_end-28
        JP hstf_disp_a
hstf_rq5c_a:
        LD IX,hstf_copy_end-30
        JP hstf_disp_a
hstf_p_q5b_a:
        POP AF                  ; the low byte of the group
        JP hstf_rq5b_b

hstf_k01100_a:
        ADD A,A
        JR C,hstf_c011001_a           ; 011001
hstf_r01100x_a:
        ADD A,A
        JR C,hstf_c0110001_a          ; 0110001
hstf_r0110000_a:
        LD B,0                  ; 0110000: 7 bits into B
        ADD A,A
        JR Z,hstf_p_l1_a
hstf_r_l1_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l2_a
hstf_r_l2_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l3_a
hstf_r_l3_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l4_a
hstf_r_l4_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l5_a
hstf_r_l5_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l6_a
hstf_r_l6_a:
        RL B
        ADD A,A
        JR Z,hstf_p_l7_a
hstf_r_l7_a:
        RL B
        OR A                    ; NZ: going on in the copy for byte 1
        PUSH AF
        JP hstf_ltail
hstf_p_l1_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l1_b
hstf_p_l2_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l2_b
hstf_p_l3_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l3_b
hstf_p_l4_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l4_b
hstf_p_l5_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l5_b
hstf_p_l6_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l6_b
hstf_p_l7_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_l7_b
hstf_p_011001_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_three_short_b
        JP hstf_r01100x_b
hstf_c011001_a:
        JR Z,hstf_p_011001_a
        JP hstf_three_short_a
hstf_p_0110001_a:
        POP AF                  ; the low byte of the group
        JP C,hstf_run_b
        JP hstf_r0110000_b
hstf_c0110001_a:
        JR Z,hstf_p_0110001_a
hstf_run_a:                           ; 4 bits: 12 to 42 bytes stored as they are
        LD C,0x10
hstf_run_bits_a:
        ADD A,A
        JR Z,hstf_p_rn_a
hstf_r_rn_a:
        RL C
        JR NC,hstf_run_bits_a
        OR A                    ; NZ: going on in the copy for byte 1
        JP hstf_run_calc
hstf_p_rn_a:
        POP AF                  ; the low byte of the group
        JP hstf_r_rn_b
; ---- the copy for the second byte of a group in A
hstf_litchk_b:                        ; a set carry is a 1 or the sentinel
        JR Z,hstf_p_lit_b
hstf_literal_b:                       ; 1: a literal
        LDI
        ADD A,A
        JR NC,hstf_zero_b
        JR Z,hstf_p_lit_b
        LDI
        ADD A,A
        JR NC,hstf_zero_b
        JR Z,hstf_p_lit_b
        LDI
        ADD A,A
        JR NC,hstf_zero_b
        JR Z,hstf_p_lit_b
        LDI
        ADD A,A
        JR C,hstf_litchk_b
hstf_zero_b:                          ; 0
        ADD A,A
        JP C,hstf_c01_b
hstf_r00_b:                           ; 00
        ADD A,A
        JR C,hstf_c001_b
hstf_r000_b:                          ; 000: one byte from 1 to 8 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_m1a_b
hstf_r_m1a_b:
        RL C
        ADD A,A
        JR Z,hstf_p_m1b_b
hstf_r_m1b_b:
        RL C
        ADD A,A
        JR Z,hstf_p_m1c_b
hstf_r_m1c_b:
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JR C,hstf_litchk_b
        ADD A,A
        JP C,hstf_c01_b
        JP hstf_r00_b
hstf_p_lit_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_literal_a
        JP hstf_zero_a
hstf_p_m1a_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_m1a_a
hstf_p_m1b_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_m1b_a
hstf_p_m1c_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_m1c_a
hstf_c001_b:
        JR Z,hstf_p_001_b
hstf_k001_b:                          ; 001
        ADD A,A
        JP NC,hstf_k0010_b
        JR Z,hstf_p_0011_b
hstf_r0011_b:                         ; 0011
        ADD A,A
        JP NC,hstf_k00110_b
        JR Z,hstf_p_00111_b
hstf_r00111_b:                        ; 00111: 5 bits, 1 to 32 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_t1_b
hstf_r_t1_b:
        RL C
        ADD A,A
        JR Z,hstf_p_t2_b
hstf_r_t2_b:
        RL C
        ADD A,A
        JR Z,hstf_p_t3_b
hstf_r_t3_b:
        RL C
        ADD A,A
        JR Z,hstf_p_t4_b
hstf_r_t4_b:
        RL C
        ADD A,A
        JR Z,hstf_p_t5_b
hstf_r_t5_b:
        RL C
        LD B,0xFF
hstf_copy2_b:                         ; BC: the displacement of a two-byte match
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JP C,hstf_litchk_b
        ADD A,A
        JP C,hstf_c01_b
        JP hstf_r00_b
hstf_p_001_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_k001_a
        JP hstf_r000_a
hstf_p_0011_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_r0011_a
        JP hstf_k0010_a
hstf_p_00111_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_r00111_a
        JP hstf_k00110_a
hstf_p_t1_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_t1_a
hstf_p_t2_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_t2_a
hstf_p_t3_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_t3_a
hstf_p_t4_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_t4_a
hstf_p_t5_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_t5_a

hstf_k00110_b:
        LD B,A                  ; 00110: 33 to 256 back, unless 0xE0 and up;
        LD A,(HL)               ; the bits wait in B while A tests the byte
        INC HL
        CP 0xE0
        JR NC,hstf_k00110t_b
        PUSH HL
        LD H,0xFF
        LD L,A
        LD A,B
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bits, read here
        JP C,hstf_litchk_b
        ADD A,A
        JP C,hstf_c01_b
        JP hstf_r00_b
hstf_k00110e_b:
        LD A,B
        JR hstf_expand_b
hstf_k00110t_b:
        CP 0xFE
        JR Z,hstf_k00110e_b
        RLCA                    ; a three-byte code with an even displacement
        XOR 2
        SUB 15
        LD C,A
        LD A,B
        CP A                    ; Z: going on in the copy for byte 2
        JP hstf_three

hstf_k0010_b:
        ADD A,A                 ; 00101: 257 to 512 back, 00100: 513 to 768
        JR Z,hstf_p_0010x_b
hstf_r0010x_b:
        LD B,0xFE
        LD C,(HL)
        INC HL
        JP C,hstf_copy2_b
        DEC B
        JP hstf_copy2_b
hstf_p_0010x_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_r0010x_a

hstf_expand_b:                        ; 0xFE: one more high bit from now on
        CP A                    ; Z: going on in the copy for byte 2
        JP hstf_expand

hstf_c01_b:
        JR Z,hstf_p_01_b
hstf_k01_b:                           ; 01
        ADD A,A
        JP C,hstf_c011_b
hstf_r010_b:
        LD IX,hstf_copy_end-6       ; 010: 3 bytes
hstf_disp_b:                          ; the displacement code; IX: the copy
        ADD A,A
        JR C,hstf_cd1_b
hstf_rd0_b:
        ADD A,A
        JR NC,hstf_d00_b
        JR Z,hstf_p_d01_b
hstf_rd01_b:
        LD B,A                  ; 01: 33 to 256 back, unless 0xE0 and up;
        LD A,(HL)               ; the bits wait in B while A tests the byte
        INC HL
        CP 0xE0
        JR NC,hstf_rd01t_b
        PUSH HL
        LD H,0xFF
        LD L,A
        LD A,B
        CP A                    ; Z: the copy ends in the copy for byte 2
        ADD HL,DE
        JP (IX)
hstf_rd01t_b:                 ; a three-byte code, odd displacement
        RLCA
        XOR 3
        SUB 15
        LD C,A
        LD A,B
        CP A                    ; Z: going on in the copy for byte 2
        JP hstf_three
hstf_d00s_b:
hstf_d00_b:                           ; 00: 257 to 512 back
        LD C,(HL)
        INC HL
        PUSH HL
        LD H,0xFE
        LD L,C
        ADD HL,DE
        CP A                    ; Z: the copy ends in the copy for byte 2
        JP (IX)
hstf_p_01_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_k01_a
        JP hstf_r00_a
hstf_p_d01_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_rd01_a
        JP hstf_d00s_a
hstf_p_d1_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_kd1_a
        JP hstf_rd0_a
hstf_cd1_b:
        JR Z,hstf_p_d1_b
hstf_kd1_b:
        ADD A,A
        JP C,hstf_cd11_b
hstf_rd10_b:
        LD C,0xFF               ; 10: 5 bits, 1 to 32 back
        ADD A,A
        JR Z,hstf_p_e1_b
hstf_r_e1_b:
        RL C
        ADD A,A
        JR Z,hstf_p_e2_b
hstf_r_e2_b:
        RL C
        ADD A,A
        JR Z,hstf_p_e3_b
hstf_r_e3_b:
        RL C
        ADD A,A
        JR Z,hstf_p_e4_b
hstf_r_e4_b:
        RL C
        ADD A,A
        JR Z,hstf_p_e5_b
hstf_r_e5_b:
        RL C
        CP A                    ; Z: the copy ends in the copy for byte 2
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        JP (IX)
hstf_p_e1_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_e1_a
hstf_p_e2_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ENDIF
        JP hstf_r_e2_a
hstf_p_e3_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ENDIF
        JP hstf_r_e3_a
hstf_p_e4_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_e4_a
hstf_p_e5_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD B,(HL)
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ENDIF
        JP hstf_r_e5_a
hstf_p_d11_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_far_a
        JP hstf_rd10_a
hstf_cd11_b:
        JR Z,hstf_p_d11_b
hstf_far_b:                           ; 11: the expandable class
        LD B,0xFF
        EXX
        PUSH BC                 ; the first step for the current bit count
        EXX
        RET
hstf_p_h5_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h5_a
hstf_p_h6_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h6_a
hstf_p_h7_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h7_a
hstf_p_h8_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_h8_a
hstf_high_8_b:
        ADD A,A
        JR Z,hstf_p_h8_b
hstf_r_h8_b:
        RL B
hstf_high_7_b:
        ADD A,A
        JR Z,hstf_p_h7_b
hstf_r_h7_b:
        RL B
hstf_high_6_b:
        ADD A,A
        JR Z,hstf_p_h6_b
hstf_r_h6_b:
        RL B
hstf_high_5_b:
        ADD A,A
        JR Z,hstf_p_h5_b
hstf_r_h5_b:
        RL B
hstf_high_4_b:
        ADD A,A
        JR Z,hstf_p_h4_b
hstf_r_h4_b:
        RL B
hstf_high_3_b:
        ADD A,A
        JR Z,hstf_p_h3_b
hstf_r_h3_b:
        RL B
hstf_high_2_b:
        ADD A,A
        JR Z,hstf_p_h2_b
hstf_r_h2_b:
        RL B
hstf_high_1_b:
        ADD A,A
        JR Z,hstf_p_h1_b
hstf_r_h1_b:
        RL B
        CP A                    ; Z: the copy ends in the copy for byte 2
        LD C,(HL)
        INC HL
        PUSH HL                 ; the copy as at hstf_copy, saving a jump
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)
hstf_p_h4_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h4_a
hstf_p_h3_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h3_a
hstf_p_h2_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h2_a
hstf_p_h1_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD C,(HL)
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,C
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,C
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_h1_a

hstf_three_short_b:                   ; 011001: 4 bits, 1 to 16 back
        LD C,0xFF
        ADD A,A
        JR Z,hstf_p_s1_b
hstf_r_s1_b:
        RL C
        ADD A,A
        JR Z,hstf_p_s2_b
hstf_r_s2_b:
        RL C
        ADD A,A
        JR Z,hstf_p_s3_b
hstf_r_s3_b:
        RL C
        ADD A,A
        JR Z,hstf_p_s4_b
hstf_r_s4_b:
        RL C
        CP A                    ; Z: going on in the copy for byte 2
        JP hstf_three
hstf_p_s1_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_s1_a
hstf_p_s2_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_s2_a
hstf_p_s3_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_s3_a
hstf_p_s4_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_s4_a
hstf_p_011_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_k011_a
        JP hstf_r010_a
hstf_c011_b:
        JR Z,hstf_p_011_b
hstf_k011_b:
        ADD A,A
        JP C,hstf_c0111_b
hstf_r0110_b:
        ADD A,A
        JP NC,hstf_k01100_b
        JR Z,hstf_p_01101_b
hstf_r01101_b:
        LD IX,hstf_copy_end-8       ; 01101: 4 bytes
        JP hstf_disp_b
hstf_p_01101_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_r01101_a
        JP hstf_k01100_a
hstf_p_0111_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_k0111_a
        JP hstf_r0110_a
hstf_c0111_b:
        JR Z,hstf_p_0111_b
hstf_k0111_b:
        ADD A,A
        JP C,hstf_c01111_b
hstf_r01110_b:
        LD IX,hstf_copy_end-10      ; 01110: 5 bytes
        JP hstf_disp_b
hstf_p_01111_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_k01111_a
        JP hstf_r01110_a
hstf_c01111_b:
        JR Z,hstf_p_01111_b
hstf_k01111_b:                        ; 01111: 6 bytes and up to three pairs
        ADD A,A
        JR C,hstf_cq1_b
hstf_rq0_b:
        ADD A,A
        JR Z,hstf_p_q0b_b
hstf_rq0b_b:
        JR C,hstf_rq0c_b
        LD IX,hstf_copy_end-12
        JP hstf_disp_b
hstf_rq0c_b:
        LD IX,hstf_copy_end-14
        JP hstf_disp_b
hstf_p_q0b_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_rq0b_a
hstf_p_q1_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP C,hstf_kq1_a
        JP hstf_rq0_a
hstf_cq1_b:
        JR Z,hstf_p_q1_b
hstf_kq1_b:
        ADD A,A
        JR Z,hstf_p_q1b_b
hstf_rq1b_b:
        JR C,hstf_rq1c_b
        LD IX,hstf_copy_end-16
        JP hstf_disp_b
hstf_rq1c_b:
        ADD A,A                 ; 11: 9 bytes and up
        JR C,hstf_cq2_b
hstf_rq2_b:
        ADD A,A
        JR Z,hstf_p_q2b_b
hstf_rq2b_b:
        LD IX,hstf_copy_end-18
        JP NC,hstf_disp_b
        LD IX,hstf_copy_end-20
        JP hstf_disp_b
hstf_p_q1b_b:
        IF BIGEND
        LD C,(HL)               ; the high byte, whose bits come first
        INC HL
        LD A,(HL)
        ELSE
        LD A,(HL)               ; the low byte
        INC HL
        LD C,(HL)               ; the high byte, whose bits come first
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B                 ; the low byte waits on the stack, the high
        PUSH BC                 ; byte's lowest bit as its carry
        LD A,C
        SET 0,A
        JP hstf_rq1b_a
hstf_p_q2b_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_rq2b_a
hstf_p_q2_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP C,hstf_kq2_a
        JP hstf_rq2_a
hstf_cq2_b:
        JR Z,hstf_p_q2_b
hstf_kq2_b:
        ADD A,A
        JR Z,hstf_p_q3b_b
hstf_rq3b_b:
        JR C,hstf_rq3c_b
        LD IX,hstf_copy_end-22
        JP hstf_disp_b
hstf_rq3c_b:
        ADD A,A                 ; 11: 12 bytes and up
        JR C,hstf_cq4_b
hstf_rq4_b:
        ADD A,A
        JR Z,hstf_p_q4b_b
hstf_rq4b_b:
        LD IX,hstf_copy_end-24
        JP NC,hstf_disp_b
        LD IX,hstf_copy_end-26
        JP hstf_disp_b
hstf_p_q3b_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_rq3b_a
hstf_p_q4b_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_rq4b_a
hstf_p_q4_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP C,hstf_kq4_a
        JP hstf_rq4_a
hstf_cq4_b:
        JR Z,hstf_p_q4_b
hstf_kq4_b:
        ADD A,A
        JR Z,hstf_p_q5b_b
hstf_rq5b_b:
        JR C,hstf_rq5c_b
        LD IX,hstf_copy_end-28
        JP hstf_disp_b
hstf_rq5c_b:
        LD IX,hstf_copy_end-30
        JP hstf_disp_b
hstf_p_q5b_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP hstf_rq5b_a

hstf_k01100_b:
        ADD A,A
        JR C,hstf_c011001_b           ; 011001
hstf_r01100x_b:
        ADD A,A
        JP C,hstf_c0110001_b          ; 0110001
hstf_r0110000_b:
        LD B,0                  ; 0110000: 7 bits into B
        ADD A,A
        JR Z,hstf_p_l1_b
hstf_r_l1_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l2_b
hstf_r_l2_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l3_b
hstf_r_l3_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l4_b
hstf_r_l4_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l5_b
hstf_r_l5_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l6_b
hstf_r_l6_b:
        RL B
        ADD A,A
        JR Z,hstf_p_l7_b
hstf_r_l7_b:
        RL B
        CP A                    ; Z: going on in the copy for byte 2
        PUSH AF
        JP hstf_ltail
hstf_p_l1_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l1_a
hstf_p_l2_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l2_a
hstf_p_l3_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l3_a
hstf_p_l4_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l4_a
hstf_p_l5_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l5_a
hstf_p_l6_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l6_a
hstf_p_l7_b:
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        JP hstf_r_l7_a
hstf_p_011001_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP C,hstf_three_short_a
        JP hstf_r01100x_a
hstf_c011001_b:
        JR Z,hstf_p_011001_b
        JP hstf_three_short_b
hstf_p_0110001_b:
        CALL hstf_ldbc          ; the next group, the low byte pushed
        PUSH BC
        JP C,hstf_run_a
        JP hstf_r0110000_a
hstf_c0110001_b:
        JR Z,hstf_p_0110001_b
hstf_run_b:                           ; 4 bits: 12 to 42 bytes stored as they are
        LD C,0x10
hstf_run_bits_b:
        ADD A,A
        JR Z,hstf_p_rn_b
hstf_r_rn_b:
        RL C
        JR NC,hstf_run_bits_b
        CP A                    ; Z: going on in the copy for byte 2
        JP hstf_run_calc
hstf_p_rn_b:
        IF BIGEND+ZXHEADER
        CALL hstf_ld1           ; the next group, the low byte pushed
        PUSH AF
        CALL hstf_ld2
        ELSE
        LD B,(HL)               ; the low byte
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        LD A,B
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,B
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hstf_r_rn_a
hstf_finish:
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
; ---- shared by both copies: the group load of the rarer stubs (the byte to
; wait on the stack is pushed between the two calls)
hstf_ld1:                       ; AF = the low byte with its sentinel, the
        IF BIGEND               ; high byte's lowest bit as its carry
        LD A,(HL)
        RRCA
        INC HL
        LD A,(HL)
        DEC HL
        ELSE
        INC HL
        LD A,(HL)
        RRCA
        DEC HL
        LD A,(HL)
        ENDIF
        SET 0,A
        RET
hstf_ld2:                       ; the low byte's lowest bit waits in F', the
        IF BIGEND               ; group's last bit comes out, A = the high
        INC HL                  ; byte with its sentinel
        LD A,(HL)
        RRCA
        EX AF,AF'
        DEC HL
        LD A,(HL)
        INC HL
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'
        INC HL
        LD A,(HL)
        ENDIF
        INC HL
        SET 0,A
        RET
hstf_ldbc:                      ; B = the low byte with its sentinel, C =
        IF BIGEND               ; the high byte (its lowest bit the carry
        LD C,(HL)               ; when BC is popped as AF), for the caller
        INC HL                  ; to push
        LD A,(HL)
        ELSE
        LD A,(HL)
        INC HL
        LD C,(HL)
        ENDIF
        INC HL
        LD B,A
        RRCA                    ; the low byte's lowest bit waits in F', the
        EX AF,AF'               ; group's last bit comes out
        SET 0,B
        LD A,C
        SET 0,A
        RET
hstf_long:                      ; HL: the source, the stream pointer stacked
        EXX
        PUSH HL
        EXX
        POP BC
        LDIR                    ; all but the last HSTF_CHAIN bytes, those
        JP hstf_copy_chain      ; through the run of LDIs
; Rarer codes, shared by both copies: Z (set before by the copy that was
; running) tells where to go on.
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
        JP hstf_copy_end
hstf_expand:                    ; 0xFE: one more high bit from now on
        EXX
        LD HL,hstf_high_2_a-hstf_high_1_a
        ADD HL,DE
        EX DE,HL
        LD HL,hstf_high_2_b-hstf_high_1_b
        ADD HL,BC
        LD B,H
        LD C,L
        EXX
        JP hstf_next
hstf_run_calc:                  ; n = 2x + 12 bytes from the stream through
        PUSH AF                 ; the run of LDIs, the stream pointer after
        LD A,C                  ; them stacked for its end
        ADD A,A
        ADD A,12
        ADD A,A
        NEG
        LD C,A
        LD B,0xFF
        LD IX,hstf_copy_end     ; 2n bytes before the end of the run
        ADD IX,BC
        NEG                     ; 2n, halved: BC = n
        RRCA
        LD C,A
        INC B
        POP AF
        PUSH HL                 ; ADD HL keeps Z
        ADD HL,BC
        EX (SP),HL
        JP (IX)
hstf_ltail:                     ; B: the 7 bits after 0110000
        LD A,B
        CP 15
        JR C,hstf_lhigh         ; below 15: B is the length's high byte
        JR Z,hstf_end
hstf_v_chain:                   ; 16 to HSTF_CHAIN bytes: into the run of LDIs
        CP HSTF_CHAIN+1         ; too, 2n bytes before its end
        JR NC,hstf_v_long
        ADD A,A
        NEG
        LD C,A
        LD B,0xFF
        POP AF
        LD IX,hstf_copy_end
        ADD IX,BC
hstf_disp_z:
        JP Z,hstf_disp_b
        JP hstf_disp_a
hstf_lhigh:
        OR A
        LD A,(HL)
        INC HL
        JR Z,hstf_v_chain       ; 0: the low byte as a 7-bit length
        SUB HSTF_CHAIN
        JR NC,hstf_l_nb
        DEC B
        JR hstf_l_nb
hstf_v_long:                    ; longer: through LDIR
        SUB HSTF_CHAIN
        LD B,0
hstf_l_nb:
        LD C,A
        POP AF
        PUSH BC                 ; the length less HSTF_CHAIN waits in HL'
        EXX
        POP HL
        EXX
        LD IX,hstf_long
        JR hstf_disp_z
hstf_end:
        POP AF
        JR Z,hstf_end_b         ; the second byte was running: nothing waits
        POP AF                  ; the low byte that waited
hstf_end_b:
        JP hstf_finish
        ELSE
hst8_depack:
        IF ZXHEADER
        LD A,6                  ; the header as 6 words on the stack, read in
hst8_header:                    ; order: the tail bytes are the last 3
        LD C,(HL)
        INC HL
        LD B,(HL)
        INC HL
        PUSH BC
        DEC A
        JR NZ,hst8_header
        ENDIF
        EXX
        LD DE,hst8_high_2       ; 2 high bits in the expandable class
        EXX
        CALL hst8_pop
        LDI                     ; the first byte is stored as it is
        JP hst8_main
hst8_copy_127:                  ; a match of n bytes enters 2n bytes before
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hst8_copy_end:
        POP HL                  ; every copy ends in the code's first bit
hst8_main:
        ADD A,A
        CALL Z,hst8_pop
        JR NC,hst8_0
hst8_literal:
        LDI                     ; 1: a literal
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_literal
hst8_r2:
hst8_0:
        ADD A,A
        CALL Z,hst8_pop
        JP C,hst8_01
hst8_r3:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_001
hst8_r4:
        LD C,0xFF               ; 000: one byte from 1 to 8 back
        ADD A,A
        CALL Z,hst8_pop
hst8_r5:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r6:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r7:
        RL C
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, read here
        CALL Z,hst8_pop
        JR C,hst8_literal
        JP hst8_0

hst8_001:
        ADD A,A
        CALL Z,hst8_pop
        JR NC,hst8_0010
hst8_r9:
        ADD A,A
        CALL Z,hst8_pop
        JR NC,hst8_00110
hst8_r10:
        LD C,0xFF               ; 00111: 5 bits, 1 to 32 back
        ADD A,A
        CALL Z,hst8_pop
hst8_r11:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r12:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r13:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r14:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r15:
        RL C
hst8_copy2_ff:
        LD B,0xFF
hst8_copy2:                     ; BC: the displacement of a two-byte match
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        LDI
        LDI
        POP HL
        ADD A,A                 ; the next code's first bit, read here
        CALL Z,hst8_pop
        JR C,hst8_literal
        JP hst8_0

hst8_00110:
        LD C,(HL)               ; 00110: 33 to 256 back, unless 0xE0 and up
        INC HL
        BIT 7,C
        JR Z,hst8_copy2_ff
        BIT 6,C
        JR Z,hst8_copy2_ff
        BIT 5,C
        JR Z,hst8_copy2_ff
        LD B,C
        INC B
        INC B
        JR Z,hst8_expand
        PUSH AF                 ; a three-byte code with an even displacement
        LD A,C
        RLCA
        XOR 2
        JP hst8_three_a

hst8_expand:                    ; 0xFE: one more high bit from now on
        EXX
        LD HL,hst8_high_1-hst8_high_2
        EX DE,HL
        OR A
        SBC HL,DE
        EX DE,HL
        EXX
        ADD A,A                 ; the next code's first bit, read here
        CALL Z,hst8_pop
        JP C,hst8_literal
        JP hst8_0

hst8_0010:
        ADD A,A                 ; 00101: 257 to 512 back, 00100: 513 to 768
        CALL Z,hst8_pop
hst8_r18:
        LD B,0xFE
        LD C,(HL)
        INC HL
        JR C,hst8_copy2
        DEC B
        JP hst8_copy2

hst8_01:
        ADD A,A
        CALL Z,hst8_pop
        JP C,hst8_011
hst8_r19:
        LD IX,hst8_copy_end-6   ; 010: 3 bytes
hst8_disp:                      ; the displacement code; IX: the copy
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_disp_1
hst8_r20:
        ADD A,A
        CALL Z,hst8_pop
        LD C,(HL)
        INC HL
        LD B,0xFE
        JR NC,hst8_copy         ; 00: 257 to 512 back
        INC B                   ; 01: 33 to 256 back, unless 0xE0 and up
        BIT 7,C
        JR Z,hst8_copy
        BIT 6,C
        JR Z,hst8_copy
        BIT 5,C
        JR Z,hst8_copy
        PUSH AF                 ; a three-byte code, odd displacement
        LD A,C
        RLCA
        XOR 3
        JP hst8_three_a

hst8_disp_1:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_far
hst8_r22:
        LD C,0xFF               ; 10: 5 bits, 1 to 32 back
        ADD A,A
        CALL Z,hst8_pop
hst8_r23:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r24:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r25:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r26:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r27:
        RL C
        LD B,0xFF
hst8_copy:                      ; BC: the displacement
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)

hst8_far:                       ; 11: the expandable class
        LD B,0xFF
        EXX
        PUSH DE                 ; the first step for the current bit count
        EXX
        RET
hst8_high_8:
        ADD A,A
        CALL Z,hst8_pop
hst8_r28:
        RL B
hst8_high_7:
        ADD A,A
        CALL Z,hst8_pop
hst8_r29:
        RL B
hst8_high_6:
        ADD A,A
        CALL Z,hst8_pop
hst8_r30:
        RL B
hst8_high_5:
        ADD A,A
        CALL Z,hst8_pop
hst8_r31:
        RL B
hst8_high_4:
        ADD A,A
        CALL Z,hst8_pop
hst8_r32:
        RL B
hst8_high_3:
        ADD A,A
        CALL Z,hst8_pop
hst8_r33:
        RL B
hst8_high_2:
        ADD A,A
        CALL Z,hst8_pop
hst8_r34:
        RL B
hst8_high_1:
        ADD A,A
        CALL Z,hst8_pop
hst8_r35:
        RL B
        LD C,(HL)
        INC HL
        PUSH HL                 ; hst8_copy once more, saving a jump
        LD H,B
        LD L,C
        ADD HL,DE
        JP (IX)

hst8_three_short:               ; 011001: 4 bits, 1 to 16 back
        LD C,0xFF
        ADD A,A
        CALL Z,hst8_pop
hst8_r36:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r37:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r38:
        RL C
        ADD A,A
        CALL Z,hst8_pop
hst8_r39:
        RL C
        JR hst8_three

hst8_three_a:                   ; A: the coded byte, rotated and keyed
        SUB 15
        LD C,A
        POP AF
hst8_three:                     ; C: the displacement, 1 to 79 back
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
        CALL Z,hst8_pop
        JP C,hst8_literal
        JP hst8_0

hst8_011:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_0111
hst8_r41:
        ADD A,A
        CALL Z,hst8_pop
        JP NC,hst8_01100
hst8_r42:
        LD IX,hst8_copy_end-8   ; 01101: 4 bytes
        JP hst8_disp

hst8_0111:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_pairs
hst8_r43:
        LD IX,hst8_copy_end-10  ; 01110: 5 bytes
        JP hst8_disp

hst8_pairs:                     ; 01111: 6 bytes and up to three pairs, each
                                ; pair decoded in place with its own copy
hst8_pairs_6:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_pairs_6_1
hst8_r44:
        ADD A,A
        CALL Z,hst8_pop
hst8_r45:
        LD IX,hst8_copy_end-12
        JP NC,hst8_disp
        LD IX,hst8_copy_end-14
        JP hst8_disp
hst8_pairs_6_1:
        ADD A,A
        CALL Z,hst8_pop
hst8_r46:
        LD IX,hst8_copy_end-16
        JP NC,hst8_disp
hst8_pairs_9:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_pairs_9_1
hst8_r47:
        ADD A,A
        CALL Z,hst8_pop
hst8_r48:
        LD IX,hst8_copy_end-18
        JP NC,hst8_disp
        LD IX,hst8_copy_end-20
        JP hst8_disp
hst8_pairs_9_1:
        ADD A,A
        CALL Z,hst8_pop
hst8_r49:
        LD IX,hst8_copy_end-22
        JP NC,hst8_disp
hst8_pairs_12:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_pairs_12_1
hst8_r50:
        ADD A,A
        CALL Z,hst8_pop
hst8_r51:
        LD IX,hst8_copy_end-24
        JP NC,hst8_disp
        LD IX,hst8_copy_end-26
        JP hst8_disp
hst8_pairs_12_1:
        ADD A,A
        CALL Z,hst8_pop
hst8_r52:
        LD IX,hst8_copy_end-28
        JP NC,hst8_disp
        LD IX,hst8_copy_end-30
        JP hst8_disp

hst8_01100:
        ADD A,A
        CALL Z,hst8_pop
        JP C,hst8_three_short   ; 011001
hst8_r53:
        ADD A,A
        CALL Z,hst8_pop
        JR C,hst8_run           ; 0110001
hst8_r54:
        LD B,0                  ; 0110000: 7 bits into B
        ADD A,A
        CALL Z,hst8_pop
hst8_r55:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r56:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r57:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r58:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r59:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r60:
        RL B
        ADD A,A
        CALL Z,hst8_pop
hst8_r61:
        RL B
        PUSH AF
        LD A,B
        CP 15
        JP Z,hst8_end
        JR NC,hst8_v_chain      ; 16 and up: the length itself
        LD C,(HL)               ; below 15: B is the length's high byte
        INC HL
        POP AF
        PUSH BC                 ; the length waits in HL'
        EXX
        POP HL
        EXX
        LD IX,hst8_long
        JP hst8_disp

hst8_v_chain:                   ; 16 to 127 bytes: into the run of LDIs too
        ADD A,A                 ; 2n bytes before the end
        NEG
        LD C,A
        LD B,0xFF
        POP AF
        LD IX,hst8_copy_end
        ADD IX,BC
        JP hst8_disp

hst8_long:                      ; HL: the source, the stream pointer stacked
        EXX
        PUSH HL
        EXX
        POP BC
        LDIR
        POP HL
        ADD A,A                 ; the next code's first bit, read here
        CALL Z,hst8_pop
        JP C,hst8_literal
        JP hst8_0

hst8_run:                       ; 4 bits: 12 to 42 bytes stored as they are
        LD C,0x10
hst8_run_bits:
        ADD A,A
        CALL Z,hst8_pop
hst8_r63:
        RL C
        JR NC,hst8_run_bits
        PUSH AF                 ; n = 2x + 12 bytes: into the run of LDIs
        LD A,C                  ; 2n = 4x + 24 bytes before its end (LDIs
        ADD A,A                 ; cost 5 T-states a byte less than LDIR)
        ADD A,A
        CPL
        LD C,A
        POP AF
        LD B,0xFF
        LD IX,hst8_run_end-23
        ADD IX,BC
        JP (IX)
hst8_run_42:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hst8_run_end:
        ADD A,A                 ; the next code's first bit, read here
        CALL Z,hst8_pop
        JP C,hst8_literal
        JP hst8_0

hst8_end:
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

hst8_pop:                       ; the sentinel dropped out: the group's last
        LD A,(HL)               ; bit is bit 0 of A'; load the next group
        EX AF,AF'
        RRA
        LD A,(HL)
        INC HL
        SET 0,A
        RET
        ENDIF
