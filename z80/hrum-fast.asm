; Hrum 3.5 depacker, speed first.
;
; Copyright (c) 2026 the zirp developers. Under the zlib licence (the
; LICENSE file of zirp): you may use it in any production, commercial or
; not, and change it; see that file for the few conditions.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, IX, AF'. IY and the other alternate registers are
;           left alone.
; Stack:    4 bytes besides the return address with 16-bit groups (the low
;           byte of the group while the high one is read, and the stream
;           pointer during a copy), 2 with 8-bit groups (the stream pointer,
;           or a call of the byte load); the ZX header adds 14 (its seven
;           bytes, one push each).
; Size:     2414 bytes (default layout); see the table below.
; Speed:    59.97 T-states per output byte (default layout); see below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP, the stack only
;           holds pushed words.
; Reads:    the packed stream strictly in order, nothing past its end; the
;           next bit group is loaded as soon as the last bit of the current
;           one is taken, so the depacker runs in place at the margin zirp
;           prints: the packed file ends that many bytes past the end of the
;           result. With the ZX header its first five bytes are kept on the
;           stack and written after the data at the end.
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the ZX header
;           (16-bit little-endian groups only).
;
; The bit reservoir is A: the bits of one byte of the group but its lowest,
; with a sentinel in the place of that bit, so ADD A,A leaves A zero exactly
; when the lowest bit is asked for. Every bit is read in line (ADD A,A and
; JR Z to a stub); only an empty A leaves the straight path. A popped
; sentinel always leaves the carry set, so a 0 is never the sentinel: where
; a bit picks between two codes, the carry is tested first and only a 1
; looks at Z (7 T-states less for every 0). A 1 that jumps away does that
; test at its target, one check and one stub shared by every jump there.
; Each conditional jump is a JR (7 T-states not taken, 12 taken) where it
; is taken less than three times in five on the corpus and in reach, else a
; JP (10 either way).
; The lowest bit of the last byte read waits in the carry of F': when that
; byte runs empty, LD A,(HL) / RRCA / EX AF,AF' hands it out and keeps the
; new one's. With 16-bit groups the decoder is there twice, one copy for
; each byte of the group, so that the program counter tells which byte A
; holds. While the high byte is in A, the low one waits on the stack as a
; pushed AF, already with its sentinel, and the lowest bit of the high byte
; as its carry: when A runs empty, POP AF alone hands over both (32 T-states
; with the stub) and the other copy goes on. When the low byte runs empty,
; the next group is read in line in the stub: through B and C where both
; are free (79 T-states with the jump back), through one of them (90) or A
; alone (101) elsewhere. A freshly loaded byte holds seven bits before its
; sentinel, so a literal flag that made the load leads into a run of seven
; literal flags read without the Z test.
; Matches of 4 to 15 bytes run down a chain of LDIs that IX points into
; (16 T-states a byte against 21 of LDIR), and the flag of the next code is
; read where each copy ends, and the first two bits of a match after it
; (straight to the one-byte or two-byte match, no jump through their shared
; test), without a jump back to the loop. The length groups are a tree of branches, one
; for each length.
; The most frequent lengths, 4 to 8 and 11, have a displacement code of
; their own, so a near one jumps straight into the chain, IX untouched.
; Longer matches take the bits 0 to 2 of their length in single LDIs and the
; rest in a loop of eight.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 2414 bytes, 16le-zxh = 2436, 8 = 1169, 16be = 2436
;   speed: 16le 59.97 T/byte, worst file 78.4 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 59.98, 8 58.61, 16be 60.16

hrmf_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrmf_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrmf_head
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        CALL hrmf_load
        ENDIF
        LDI                     ; the first byte comes raw
        IF BITS16
        JP hrmf_loop_a
; The copy of the decoder for the first byte of a group in A: when it runs
; empty, EX AF,AF' brings the second byte, and the other copy goes on.
hrmf_p1_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_match_b
        JP hrmf_fl_b
hrmf_p2_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_match_b
        JP hrmf_fl_b
hrmf_p3_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_match_b
        JP hrmf_fl_b
hrmf_p4_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_match_b
        JP hrmf_fl_b
; A freshly loaded byte holds seven bits before its sentinel: the literal
; flags after a load need no look at Z up to the seventh.
hrmf_fl_a:
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        JR hrmf_literal_a
hrmf_loop_a:
        ADD A,A                 ; 1: a literal
        JR NC,hrmf_match_a
hrmf_litz_a:
        JR Z,hrmf_p1_a
hrmf_literal_a:
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        JR Z,hrmf_p2_a
hrmf_b2_a:
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        JR Z,hrmf_p3_a
hrmf_b3_a:
        LDI
        ADD A,A
        JR NC,hrmf_match_a
        JR Z,hrmf_p4_a
hrmf_b4_a:
        LDI
        ADD A,A
        JP C,hrmf_litz_a
hrmf_match_a:
        ADD A,A
        JP C,hrmf_threez_a
hrmf_one_two_a:
        ADD A,A
        JR C,hrmf_twoz_a
hrmf_one_a:
; 000: one byte, three bits v: displacement v - 8.
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        JR Z,hrmf_p8_a
hrmf_b8_a:
        RL C
        ADD A,A
        JR Z,hrmf_p9_a
hrmf_b9_a:
        RL C
        ADD A,A
        JR Z,hrmf_p10_a
hrmf_b10_a:
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
hrmf_p7_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_one_b
        JP hrmf_two_b
hrmf_p8_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b8_b
hrmf_p9_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b9_b
hrmf_p10_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b10_b
; 001: two bytes, the displacement byte - 256.
hrmf_twoz_a:
        JR Z,hrmf_p7_a
hrmf_two_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JR C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
hrmf_p19_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b19_b
hrmf_p20_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b20_b
hrmf_p21_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b21_b
hrmf_p22_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b22_b
hrmf_three3_a:
; 010: three bytes and a displacement code.
        ADD A,A                 ; 0 and a byte: byte - 256
        JR C,hrmf_three_farz_a
hrmf_three_near_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
hrmf_p15_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_three3_b
        JP hrmf_long_b
hrmf_p16_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_three_near_b
        JP hrmf_three_far_b
hrmf_three_farz_a:
        JR Z,hrmf_p16_a
hrmf_three_far_a:                 ; 1, four bits h and a byte: h * 256 + byte - 4096
        LD B,0x0F               ; B = 0xF0 + h after four bits
        ADD A,A
        JR Z,hrmf_p19_a
hrmf_b19_a:
        RL B
        ADD A,A
        JR Z,hrmf_p20_a
hrmf_b20_a:
        RL B
        ADD A,A
        JR Z,hrmf_p21_a
hrmf_b21_a:
        RL B
        ADD A,A
        JR Z,hrmf_p22_a
hrmf_b22_a:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
hrmf_p6_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_one_two_b
        JP hrmf_three_b
hrmf_threez_a:
        JR Z,hrmf_p6_a
hrmf_three_a:
        ADD A,A                 ; 011 comes twice as often as 010: it falls
        JR NC,hrmf_three3_a      ; through, 010 jumps back
; 011: 2-bit groups, the length is 3 plus their sum; the next group comes
; while the last was 3, four at most. Each group is a branch of its own,
; which points IX into the chain of LDIs for its length.
hrmf_longz_a:
        JR Z,hrmf_p15_a
hrmf_long_a:
        ADD A,A
        JP C,hrmf_g1_highz_a
hrmf_g0_a:
        ADD A,A
        JR Z,hrmf_p26_a
hrmf_b26_a:
        JP C,hrmf_d4_a
; 01100: the length in a byte, 0 for the end of the stream.
        LD B,0
        LD C,(HL)
        INC HL
        INC C
        DEC C
        JP NZ,hrmf_disp_ldir_a
        POP AF                  ; the low byte of the group
        JP hrmf_end
hrmf_p25_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_g0_b
        JP hrmf_g1_high_b
hrmf_p26_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b26_b
hrmf_g1_highz_a:
        JR Z,hrmf_p25_a
hrmf_g1_high_a:
        ADD A,A
        JP NC,hrmf_d5_a
        JR Z,hrmf_p27_a
hrmf_b27_a:
        ADD A,A
        JP C,hrmf_g2_highz_a
hrmf_g1_low_a:
        ADD A,A
        JP NC,hrmf_d6_a
        JR Z,hrmf_p29_a
hrmf_b29_a:
        JP hrmf_d7_a
hrmf_p27_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_d5_b
        JP hrmf_b27_b
hrmf_p28_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_g1_low_b
        JP hrmf_g2_high_b
hrmf_p29_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_d6_b
        JP hrmf_b29_b
hrmf_g2_highz_a:
        JR Z,hrmf_p28_a
hrmf_g2_high_a:
        ADD A,A
        JP NC,hrmf_d8_a
        JR Z,hrmf_p30_a
hrmf_b30_a:
        ADD A,A
        JP C,hrmf_g3_highz_a
hrmf_g2_low_a:
        LD IX,hrmf_chain_a+12
        ADD A,A
        JR NC,hrmf_disp_a
        JR Z,hrmf_p32_a
hrmf_b32_a:
        LD IX,hrmf_chain_a+10
        JP hrmf_disp_a
hrmf_p30_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_d8_b
        JP hrmf_b30_b
hrmf_p31_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_g2_low_b
        JP hrmf_g3_high_b
hrmf_p32_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_disp_b
        JP hrmf_b32_b
hrmf_g3_highz_a:
        JR Z,hrmf_p31_a
hrmf_g3_high_a:
        ADD A,A
        JP NC,hrmf_d11_a
        JR Z,hrmf_p33_a
hrmf_b33_a:
        ADD A,A
        JP C,hrmf_g4_highz_a
hrmf_g3_low_a:
        LD IX,hrmf_chain_a+6
        ADD A,A
        JR NC,hrmf_disp_a
        JR Z,hrmf_p35_a
hrmf_b35_a:
        LD IX,hrmf_chain_a+4
        JP hrmf_disp_a
hrmf_p33_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_d11_b
        JP hrmf_b33_b
hrmf_p34_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_g3_low_b
        JP hrmf_g4_high_b
hrmf_p35_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_disp_b
        JP hrmf_b35_b
hrmf_g4_highz_a:
        JR Z,hrmf_p34_a
hrmf_g4_high_a:
        LD IX,hrmf_chain_a+2
        ADD A,A
        JR NC,hrmf_disp_a
        JR Z,hrmf_p36_a
hrmf_b36_a:
        LD IX,hrmf_chain_a+0
; The displacement code of a match of 4 to 15 bytes. IX was set for the
; first copy's chain, so that a change of copy on the way does not matter;
; the second copy moves it to its own.
hrmf_disp_a:
        ADD A,A
        JP C,hrmf_farz_a
hrmf_near_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP (IX)
hrmf_farz_a:
        JR Z,hrmf_p37_a
hrmf_far_a:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p38_a
hrmf_b38_a:
        RL B
        ADD A,A
        JR Z,hrmf_p39_a
hrmf_b39_a:
        RL B
        ADD A,A
        JR Z,hrmf_p40_a
hrmf_b40_a:
        RL B
        ADD A,A
        JR Z,hrmf_p41_a
hrmf_b41_a:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
hrmf_add_a:
        ADD HL,DE
        JP (IX)
hrmf_p36_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_disp_b
        JP hrmf_b36_b
hrmf_p37_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_near_b
        JP hrmf_far_b
hrmf_p38_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b38_b
hrmf_p39_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b39_b
hrmf_p40_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b40_b
hrmf_p41_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b41_b
; Matches of 4 to 8 and 11 bytes: a near displacement jumps straight into the
; chain, without IX.
hrmf_d6_a:
        ADD A,A
        JR C,hrmf_f6_a
hrmf_n6_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+18
hrmf_f6_a:
        JR Z,hrmf_pd6_a
hrmf_fx6_a:
        LD IX,hrmf_chain_a+18
        JP hrmf_far_a
hrmf_pd6_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n6_b
        JP hrmf_fx6_b
hrmf_d7_a:
        ADD A,A
        JR C,hrmf_f7_a
hrmf_n7_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+16
hrmf_f7_a:
        JR Z,hrmf_pd7_a
hrmf_fx7_a:
        LD IX,hrmf_chain_a+16
        JP hrmf_far_a
hrmf_pd7_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n7_b
        JP hrmf_fx7_b
hrmf_d4_a:
        ADD A,A
        JR C,hrmf_f4_a
hrmf_n4_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+22
hrmf_f4_a:
        JR Z,hrmf_pd4_a
hrmf_fx4_a:
        LD IX,hrmf_chain_a+22
        JP hrmf_far_a
hrmf_pd4_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n4_b
        JP hrmf_fx4_b
hrmf_d5_a:
        ADD A,A
        JR C,hrmf_f5_a
hrmf_n5_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+20
hrmf_f5_a:
        JR Z,hrmf_pd5_a
hrmf_fx5_a:
        LD IX,hrmf_chain_a+20
        JP hrmf_far_a
hrmf_pd5_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n5_b
        JP hrmf_fx5_b
hrmf_d8_a:
        ADD A,A
        JR C,hrmf_f8_a
hrmf_n8_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+14
hrmf_f8_a:
        JR Z,hrmf_pd8_a
hrmf_fx8_a:
        LD IX,hrmf_chain_a+14
        JP hrmf_far_a
hrmf_pd8_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n8_b
        JP hrmf_fx8_b
hrmf_d11_a:
        ADD A,A
        JP C,hrmf_f11_a
hrmf_n11_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_a+8
hrmf_f11_a:
        JR Z,hrmf_pd11_a
hrmf_fx11_a:
        LD IX,hrmf_chain_a+8
        JP hrmf_far_a
hrmf_pd11_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_n11_b
        JP hrmf_fx11_b
hrmf_p42_a:
        POP AF                  ; the other byte of the group
        JP NC,hrmf_near_ldir_b
        JP hrmf_far_ldir_b
hrmf_p43_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b43_b
hrmf_p44_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b44_b
hrmf_p45_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b45_b
hrmf_p46_a:
        POP AF                  ; the other byte of the group
        JP hrmf_b46_b
; The displacement code of a match of 16 to 255 bytes, C = the length.
hrmf_disp_ldir_a:
        ADD A,A
        JR C,hrmf_far_ldirz_a
hrmf_near_ldir_a:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        JR hrmf_ldir_a
hrmf_far_ldirz_a:
        JR Z,hrmf_p42_a
hrmf_far_ldir_a:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p43_a
hrmf_b43_a:
        RL B
        ADD A,A
        JR Z,hrmf_p44_a
hrmf_b44_a:
        RL B
        ADD A,A
        JR Z,hrmf_p45_a
hrmf_b45_a:
        RL B
        ADD A,A
        JR Z,hrmf_p46_a
hrmf_b46_a:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        LD B,0
hrmf_ldir_a:                     ; LDIR takes 21 T-states a byte, LDI 16: the
        ADD HL,DE               ; bits 0 to 2 of the length first, then
        BIT 0,C                 ; blocks of eight LDIs
        JR Z,hrmf_ld2_a
        LDI
hrmf_ld2_a:
        BIT 1,C
        JR Z,hrmf_ld4_a
        LDI
        LDI
hrmf_ld4_a:
        BIT 2,C
        JR Z,hrmf_ld8_a
        LDI
        LDI
        LDI
        LDI
hrmf_ld8_a:
        INC C                   ; B is 0: none left after a length below 8
        DEC C
        JR Z,hrmf_copied_a
hrmf_ld8l_a:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        JP PE,hrmf_ld8l_a
        POP HL                  ; the end of a copy in line, no jump to it
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
hrmf_chain_a:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hrmf_copied_a:
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_a
        ADD A,A
        JP C,hrmf_threez_a
        ADD A,A
        JP C,hrmf_twoz_a
        JP hrmf_one_a
; The copy for the second byte of a group in A: when it runs empty, the
; group's last bit comes from C' and the next group is read.
hrmf_p1_b:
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
        JP NC,hrmf_match_a
        JP hrmf_fl_a
hrmf_p2_b:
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
        JP NC,hrmf_match_a
        JP hrmf_fl_a
hrmf_p3_b:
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
        JP NC,hrmf_match_a
        JP hrmf_fl_a
hrmf_p4_b:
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
        JP NC,hrmf_match_a
        JP hrmf_fl_a
; A freshly loaded byte holds seven bits before its sentinel: the literal
; flags after a load need no look at Z up to the seventh.
hrmf_fl_b:
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        JR hrmf_literal_b
hrmf_litz_b:
        JR Z,hrmf_p1_b
hrmf_literal_b:
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        JR Z,hrmf_p2_b
hrmf_b2_b:
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        JR Z,hrmf_p3_b
hrmf_b3_b:
        LDI
        ADD A,A
        JR NC,hrmf_match_b
        JR Z,hrmf_p4_b
hrmf_b4_b:
        LDI
        ADD A,A
        JP C,hrmf_litz_b
hrmf_match_b:
        ADD A,A
        JP C,hrmf_threez_b
hrmf_one_two_b:
        ADD A,A
        JR C,hrmf_twoz_b
hrmf_one_b:
; 000: one byte, three bits v: displacement v - 8.
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        JR Z,hrmf_p8_b
hrmf_b8_b:
        RL C
        ADD A,A
        JR Z,hrmf_p9_b
hrmf_b9_b:
        RL C
        ADD A,A
        JR Z,hrmf_p10_b
hrmf_b10_b:
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
hrmf_p7_b:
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
        JP NC,hrmf_one_a
        JP hrmf_two_a
hrmf_p8_b:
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
        JP hrmf_b8_a
hrmf_p9_b:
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
        JP hrmf_b9_a
hrmf_p10_b:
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
        JP hrmf_b10_a
; 001: two bytes, the displacement byte - 256.
hrmf_twoz_b:
        JR Z,hrmf_p7_b
hrmf_two_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
hrmf_p19_b:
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
        JP hrmf_b19_a
hrmf_p20_b:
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
        JP hrmf_b20_a
hrmf_p21_b:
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
        JP hrmf_b21_a
hrmf_p22_b:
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
        JP hrmf_b22_a
; 011: 2-bit groups, the length is 3 plus their sum; the next group comes
; while the last was 3, four at most. Each group is a branch of its own,
; which points IX into the chain of LDIs for its length.
hrmf_p15_b:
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
        JP NC,hrmf_three3_a
        JP hrmf_long_a
hrmf_three3_b:
; 010: three bytes and a displacement code.
        ADD A,A                 ; 0 and a byte: byte - 256
        JR C,hrmf_three_farz_b
hrmf_three_near_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
hrmf_p16_b:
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
        JP NC,hrmf_three_near_a
        JP hrmf_three_far_a
hrmf_three_farz_b:
        JR Z,hrmf_p16_b
hrmf_three_far_b:                 ; 1, four bits h and a byte: h * 256 + byte - 4096
        LD B,0x0F               ; B = 0xF0 + h after four bits
        ADD A,A
        JP Z,hrmf_p19_b
hrmf_b19_b:
        RL B
        ADD A,A
        JP Z,hrmf_p20_b
hrmf_b20_b:
        RL B
        ADD A,A
        JR Z,hrmf_p21_b
hrmf_b21_b:
        RL B
        ADD A,A
        JR Z,hrmf_p22_b
hrmf_b22_b:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
hrmf_p6_b:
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
        JP NC,hrmf_one_two_a
        JP hrmf_three_a
hrmf_threez_b:
        JR Z,hrmf_p6_b
hrmf_three_b:
        ADD A,A
        JR NC,hrmf_three3_b
hrmf_longz_b:
        JP Z,hrmf_p15_b
hrmf_long_b:
        ADD A,A
        JP C,hrmf_g1_highz_b
hrmf_g0_b:
        ADD A,A
        JR Z,hrmf_p26_b
hrmf_b26_b:
        JP C,hrmf_d4_b
; 01100: the length in a byte, 0 for the end of the stream.
        LD B,0
        LD C,(HL)
        INC HL
        INC C
        DEC C
        JP NZ,hrmf_disp_ldir_b
        JP hrmf_end
hrmf_p25_b:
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
        JP NC,hrmf_g0_a
        JP hrmf_g1_high_a
hrmf_p26_b:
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
        JP hrmf_b26_a
hrmf_g1_highz_b:
        JR Z,hrmf_p25_b
hrmf_g1_high_b:
        ADD A,A
        JP NC,hrmf_d5_b
        JR Z,hrmf_p27_b
hrmf_b27_b:
        ADD A,A
        JP C,hrmf_g2_highz_b
hrmf_g1_low_b:
        ADD A,A
        JP NC,hrmf_d6_b
        JR Z,hrmf_p29_b
hrmf_b29_b:
        JP hrmf_d7_b
hrmf_p27_b:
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
        JP NC,hrmf_d5_a
        JP hrmf_b27_a
hrmf_p28_b:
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
        JP NC,hrmf_g1_low_a
        JP hrmf_g2_high_a
hrmf_p29_b:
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
        JP NC,hrmf_d6_a
        JP hrmf_b29_a
hrmf_g2_highz_b:
        JR Z,hrmf_p28_b
hrmf_g2_high_b:
        ADD A,A
        JP NC,hrmf_d8_b
        JR Z,hrmf_p30_b
hrmf_b30_b:
        ADD A,A
        JP C,hrmf_g3_highz_b
hrmf_g2_low_b:
        LD IX,hrmf_chain_a+12
        ADD A,A
        JP NC,hrmf_disp_b
        JR Z,hrmf_p32_b
hrmf_b32_b:
        LD IX,hrmf_chain_a+10
        JP hrmf_disp_b
hrmf_p30_b:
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
        JP NC,hrmf_d8_a
        JP hrmf_b30_a
hrmf_p31_b:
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
        JP NC,hrmf_g2_low_a
        JP hrmf_g3_high_a
hrmf_p32_b:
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
        JP NC,hrmf_disp_a
        JP hrmf_b32_a
hrmf_g3_highz_b:
        JR Z,hrmf_p31_b
hrmf_g3_high_b:
        ADD A,A
        JP NC,hrmf_d11_b
        JR Z,hrmf_p33_b
hrmf_b33_b:
        ADD A,A
        JP C,hrmf_g4_highz_b
hrmf_g3_low_b:
        LD IX,hrmf_chain_a+6
        ADD A,A
        JR NC,hrmf_disp_b
        JR Z,hrmf_p35_b
hrmf_b35_b:
        LD IX,hrmf_chain_a+4
        JP hrmf_disp_b
hrmf_p33_b:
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
        JP NC,hrmf_d11_a
        JP hrmf_b33_a
hrmf_p34_b:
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
        JP NC,hrmf_g3_low_a
        JP hrmf_g4_high_a
hrmf_p35_b:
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
        JP NC,hrmf_disp_a
        JP hrmf_b35_a
hrmf_g4_highz_b:
        JR Z,hrmf_p34_b
hrmf_g4_high_b:
        LD IX,hrmf_chain_a+2
        ADD A,A
        JR NC,hrmf_disp_b
        JR Z,hrmf_p36_b
hrmf_b36_b:
        LD IX,hrmf_chain_a+0
; The displacement code of a match of 4 to 15 bytes. IX was set for the
; first copy's chain, so that a change of copy on the way does not matter;
; the second copy moves it to its own.
hrmf_disp_b:
        ADD A,A
        JP C,hrmf_farz_b
hrmf_near_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LD BC,hrmf_chain_b-hrmf_chain_a
        ADD IX,BC
        JP (IX)
hrmf_farz_b:
        JR Z,hrmf_p37_b
hrmf_far_b:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p38_b
hrmf_b38_b:
        RL B
        ADD A,A
        JR Z,hrmf_p39_b
hrmf_b39_b:
        RL B
        ADD A,A
        JR Z,hrmf_p40_b
hrmf_b40_b:
        RL B
        ADD A,A
        JR Z,hrmf_p41_b
hrmf_b41_b:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
hrmf_add_b:
        ADD HL,DE
        LD BC,hrmf_chain_b-hrmf_chain_a
        ADD IX,BC
        JP (IX)
hrmf_p36_b:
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
        JP NC,hrmf_disp_a
        JP hrmf_b36_a
hrmf_p37_b:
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
        JP NC,hrmf_near_a
        JP hrmf_far_a
hrmf_p38_b:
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
        JP hrmf_b38_a
hrmf_p39_b:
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
        JP hrmf_b39_a
hrmf_p40_b:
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
        JP hrmf_b40_a
hrmf_p41_b:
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
        JP hrmf_b41_a
; Matches of 4 to 8 and 11 bytes: a near displacement jumps straight into the
; chain, without IX.
hrmf_d6_b:
        ADD A,A
        JR C,hrmf_f6_b
hrmf_n6_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+18
hrmf_f6_b:
        JR Z,hrmf_pd6_b
hrmf_fx6_b:
        LD IX,hrmf_chain_a+18
        JP hrmf_far_b
hrmf_pd6_b:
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
        JP NC,hrmf_n6_a
        JP hrmf_fx6_a
hrmf_d7_b:
        ADD A,A
        JR C,hrmf_f7_b
hrmf_n7_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+16
hrmf_f7_b:
        JR Z,hrmf_pd7_b
hrmf_fx7_b:
        LD IX,hrmf_chain_a+16
        JP hrmf_far_b
hrmf_pd7_b:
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
        JP NC,hrmf_n7_a
        JP hrmf_fx7_a
hrmf_d4_b:
        ADD A,A
        JR C,hrmf_f4_b
hrmf_n4_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+22
hrmf_f4_b:
        JR Z,hrmf_pd4_b
hrmf_fx4_b:
        LD IX,hrmf_chain_a+22
        JP hrmf_far_b
hrmf_pd4_b:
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
        JP NC,hrmf_n4_a
        JP hrmf_fx4_a
hrmf_d5_b:
        ADD A,A
        JR C,hrmf_f5_b
hrmf_n5_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+20
hrmf_f5_b:
        JR Z,hrmf_pd5_b
hrmf_fx5_b:
        LD IX,hrmf_chain_a+20
        JP hrmf_far_b
hrmf_pd5_b:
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
        JP NC,hrmf_n5_a
        JP hrmf_fx5_a
hrmf_d8_b:
        ADD A,A
        JR C,hrmf_f8_b
hrmf_n8_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+14
hrmf_f8_b:
        JR Z,hrmf_pd8_b
hrmf_fx8_b:
        LD IX,hrmf_chain_a+14
        JP hrmf_far_b
hrmf_pd8_b:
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
        JP NC,hrmf_n8_a
        JP hrmf_fx8_a
hrmf_d11_b:
        ADD A,A
        JP C,hrmf_f11_b
hrmf_n11_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_b+8
hrmf_f11_b:
        JR Z,hrmf_pd11_b
hrmf_fx11_b:
        LD IX,hrmf_chain_a+8
        JP hrmf_far_b
hrmf_pd11_b:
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
        JP NC,hrmf_n11_a
        JP hrmf_fx11_a
hrmf_p42_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP NC,hrmf_near_ldir_a
        JP hrmf_far_ldir_a
hrmf_p43_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b43_a
hrmf_p44_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b44_a
hrmf_p45_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b45_a
hrmf_p46_b:
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        INC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RRCA                    ; its lowest bit in the carry
        DEC HL
        LD A,(HL)
        SET 0,A
        PUSH AF                 ; the low byte waits on the stack
        LD A,(HL)
        RRCA                    ; its lowest bit waits in F', the group's
        EX AF,AF'               ; last bit comes out
        INC HL
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b46_a
; The displacement code of a match of 16 to 255 bytes, C = the length.
hrmf_disp_ldir_b:
        ADD A,A
        JR C,hrmf_far_ldirz_b
hrmf_near_ldir_b:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        JR hrmf_ldir_b
hrmf_far_ldirz_b:
        JR Z,hrmf_p42_b
hrmf_far_ldir_b:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p43_b
hrmf_b43_b:
        RL B
        ADD A,A
        JR Z,hrmf_p44_b
hrmf_b44_b:
        RL B
        ADD A,A
        JR Z,hrmf_p45_b
hrmf_b45_b:
        RL B
        ADD A,A
        JR Z,hrmf_p46_b
hrmf_b46_b:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        LD B,0
hrmf_ldir_b:                     ; LDIR takes 21 T-states a byte, LDI 16: the
        ADD HL,DE               ; bits 0 to 2 of the length first, then
        BIT 0,C                 ; blocks of eight LDIs
        JR Z,hrmf_ld2_b
        LDI
hrmf_ld2_b:
        BIT 1,C
        JR Z,hrmf_ld4_b
        LDI
        LDI
hrmf_ld4_b:
        BIT 2,C
        JR Z,hrmf_ld8_b
        LDI
        LDI
        LDI
        LDI
hrmf_ld8_b:
        INC C                   ; B is 0: none left after a length below 8
        DEC C
        JR Z,hrmf_copied_b
hrmf_ld8l_b:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        JP PE,hrmf_ld8l_b
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
hrmf_chain_b:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hrmf_copied_b:
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_b
        ADD A,A
        JP C,hrmf_threez_b
        ADD A,A
        JP C,hrmf_twoz_b
        JP hrmf_one_b
        ELSE
        JP hrmf_loop_s
; With 8-bit groups one copy does.
hrmf_p1_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_match_s
        JP hrmf_fl_s
hrmf_p2_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_match_s
        JP hrmf_fl_s
hrmf_p3_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_match_s
        JP hrmf_fl_s
hrmf_p4_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_match_s
        JP hrmf_fl_s
; A freshly loaded byte holds seven bits before its sentinel: the literal
; flags after a load need no look at Z up to the seventh.
hrmf_fl_s:
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        JR hrmf_literal_s
hrmf_loop_s:
        ADD A,A                 ; 1: a literal
        JR NC,hrmf_match_s
hrmf_litz_s:
        JR Z,hrmf_p1_s
hrmf_literal_s:
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        JR Z,hrmf_p2_s
hrmf_b2_s:
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        JR Z,hrmf_p3_s
hrmf_b3_s:
        LDI
        ADD A,A
        JR NC,hrmf_match_s
        JR Z,hrmf_p4_s
hrmf_b4_s:
        LDI
        ADD A,A
        JP C,hrmf_litz_s
hrmf_match_s:
        ADD A,A
        JP C,hrmf_threez_s
hrmf_one_two_s:
        ADD A,A
        JR C,hrmf_twoz_s
hrmf_one_s:
; 000: one byte, three bits v: displacement v - 8.
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        JR Z,hrmf_p8_s
hrmf_b8_s:
        RL C
        ADD A,A
        JR Z,hrmf_p9_s
hrmf_b9_s:
        RL C
        ADD A,A
        JR Z,hrmf_p10_s
hrmf_b10_s:
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
hrmf_p7_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_one_s
        JP hrmf_two_s
hrmf_p8_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b8_s
hrmf_p9_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b9_s
hrmf_p10_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b10_s
; 001: two bytes, the displacement byte - 256.
hrmf_twoz_s:
        JR Z,hrmf_p7_s
hrmf_two_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
hrmf_p19_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b19_s
hrmf_p20_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b20_s
hrmf_p21_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b21_s
hrmf_p22_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b22_s
hrmf_three3_s:
; 010: three bytes and a displacement code.
        ADD A,A                 ; 0 and a byte: byte - 256
        JR C,hrmf_three_farz_s
hrmf_three_near_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
hrmf_p15_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_three3_s
        JP hrmf_long_s
hrmf_p16_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_three_near_s
        JP hrmf_three_far_s
hrmf_three_farz_s:
        JR Z,hrmf_p16_s
hrmf_three_far_s:                 ; 1, four bits h and a byte: h * 256 + byte - 4096
        LD B,0x0F               ; B = 0xF0 + h after four bits
        ADD A,A
        JR Z,hrmf_p19_s
hrmf_b19_s:
        RL B
        ADD A,A
        JR Z,hrmf_p20_s
hrmf_b20_s:
        RL B
        ADD A,A
        JR Z,hrmf_p21_s
hrmf_b21_s:
        RL B
        ADD A,A
        JR Z,hrmf_p22_s
hrmf_b22_s:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        LDI
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
hrmf_p6_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_one_two_s
        JP hrmf_three_s
hrmf_threez_s:
        JR Z,hrmf_p6_s
hrmf_three_s:
        ADD A,A
        JR NC,hrmf_three3_s
; 011: 2-bit groups, the length is 3 plus their sum; the next group comes
; while the last was 3, four at most. Each group is a branch of its own,
; which points IX into the chain of LDIs for its length.
hrmf_longz_s:
        JR Z,hrmf_p15_s
hrmf_long_s:
        ADD A,A
        JP C,hrmf_g1_highz_s
hrmf_g0_s:
        ADD A,A
        JR Z,hrmf_p26_s
hrmf_b26_s:
        JP C,hrmf_d4_s
; 01100: the length in a byte, 0 for the end of the stream.
        LD B,0
        LD C,(HL)
        INC HL
        INC C
        DEC C
        JP NZ,hrmf_disp_ldir_s
        JP hrmf_end
hrmf_p25_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_g0_s
        JP hrmf_g1_high_s
hrmf_p26_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b26_s
hrmf_g1_highz_s:
        JR Z,hrmf_p25_s
hrmf_g1_high_s:
        ADD A,A
        JP NC,hrmf_d5_s
        JR Z,hrmf_p27_s
hrmf_b27_s:
        ADD A,A
        JP C,hrmf_g2_highz_s
hrmf_g1_low_s:
        ADD A,A
        JP NC,hrmf_d6_s
        JR Z,hrmf_p29_s
hrmf_b29_s:
        JP hrmf_d7_s
hrmf_p27_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_d5_s
        JP hrmf_b27_s
hrmf_p28_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_g1_low_s
        JP hrmf_g2_high_s
hrmf_p29_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_d6_s
        JP hrmf_b29_s
hrmf_g2_highz_s:
        JR Z,hrmf_p28_s
hrmf_g2_high_s:
        ADD A,A
        JP NC,hrmf_d8_s
        JR Z,hrmf_p30_s
hrmf_b30_s:
        ADD A,A
        JP C,hrmf_g3_highz_s
hrmf_g2_low_s:
        LD IX,hrmf_chain_s+12
        ADD A,A
        JR NC,hrmf_disp_s
        JR Z,hrmf_p32_s
hrmf_b32_s:
        LD IX,hrmf_chain_s+10
        JP hrmf_disp_s
hrmf_p30_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_d8_s
        JP hrmf_b30_s
hrmf_p31_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_g2_low_s
        JP hrmf_g3_high_s
hrmf_p32_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_disp_s
        JP hrmf_b32_s
hrmf_g3_highz_s:
        JR Z,hrmf_p31_s
hrmf_g3_high_s:
        ADD A,A
        JP NC,hrmf_d11_s
        JR Z,hrmf_p33_s
hrmf_b33_s:
        ADD A,A
        JP C,hrmf_g4_highz_s
hrmf_g3_low_s:
        LD IX,hrmf_chain_s+6
        ADD A,A
        JR NC,hrmf_disp_s
        JR Z,hrmf_p35_s
hrmf_b35_s:
        LD IX,hrmf_chain_s+4
        JP hrmf_disp_s
hrmf_p33_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_d11_s
        JP hrmf_b33_s
hrmf_p34_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_g3_low_s
        JP hrmf_g4_high_s
hrmf_p35_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_disp_s
        JP hrmf_b35_s
hrmf_g4_highz_s:
        JR Z,hrmf_p34_s
hrmf_g4_high_s:
        LD IX,hrmf_chain_s+2
        ADD A,A
        JR NC,hrmf_disp_s
        JR Z,hrmf_p36_s
hrmf_b36_s:
        LD IX,hrmf_chain_s+0
; The displacement code of a match of 4 to 15 bytes; IX points into the chain.
hrmf_disp_s:
        ADD A,A
        JP C,hrmf_farz_s
hrmf_near_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP (IX)
hrmf_farz_s:
        JR Z,hrmf_p37_s
hrmf_far_s:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p38_s
hrmf_b38_s:
        RL B
        ADD A,A
        JR Z,hrmf_p39_s
hrmf_b39_s:
        RL B
        ADD A,A
        JR Z,hrmf_p40_s
hrmf_b40_s:
        RL B
        ADD A,A
        JR Z,hrmf_p41_s
hrmf_b41_s:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
hrmf_add_s:
        ADD HL,DE
        JP (IX)
hrmf_p36_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_disp_s
        JP hrmf_b36_s
hrmf_p37_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_near_s
        JP hrmf_far_s
hrmf_p38_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b38_s
hrmf_p39_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b39_s
hrmf_p40_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b40_s
hrmf_p41_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b41_s
; Matches of 4 to 8 and 11 bytes: a near displacement jumps straight into the
; chain, without IX.
hrmf_d6_s:
        ADD A,A
        JR C,hrmf_f6_s
hrmf_n6_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+18
hrmf_f6_s:
        JR Z,hrmf_pd6_s
hrmf_fx6_s:
        LD IX,hrmf_chain_s+18
        JP hrmf_far_s
hrmf_pd6_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_n6_s
        JP hrmf_fx6_s
hrmf_d7_s:
        ADD A,A
        JR C,hrmf_f7_s
hrmf_n7_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+16
hrmf_f7_s:
        JR Z,hrmf_pd7_s
hrmf_fx7_s:
        LD IX,hrmf_chain_s+16
        JP hrmf_far_s
hrmf_pd7_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_n7_s
        JP hrmf_fx7_s
hrmf_d4_s:
        ADD A,A
        JR C,hrmf_f4_s
hrmf_n4_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+22
hrmf_f4_s:
        JR Z,hrmf_pd4_s
hrmf_fx4_s:
        LD IX,hrmf_chain_s+22
        JP hrmf_far_s
hrmf_pd4_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_n4_s
        JP hrmf_fx4_s
hrmf_d5_s:
        ADD A,A
        JR C,hrmf_f5_s
hrmf_n5_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+20
hrmf_f5_s:
        JR Z,hrmf_pd5_s
hrmf_fx5_s:
        LD IX,hrmf_chain_s+20
        JP hrmf_far_s
hrmf_pd5_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_n5_s
        JP hrmf_fx5_s
hrmf_d8_s:
        ADD A,A
        JR C,hrmf_f8_s
hrmf_n8_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+14
hrmf_f8_s:
        JR Z,hrmf_pd8_s
hrmf_fx8_s:
        LD IX,hrmf_chain_s+14
        JP hrmf_far_s
hrmf_pd8_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP NC,hrmf_n8_s
        JP hrmf_fx8_s
hrmf_d11_s:
        ADD A,A
        JP C,hrmf_f11_s
hrmf_n11_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP hrmf_chain_s+8
hrmf_f11_s:
        JR Z,hrmf_pd11_s
hrmf_fx11_s:
        LD IX,hrmf_chain_s+8
        JP hrmf_far_s
hrmf_pd11_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_n11_s
        JP hrmf_fx11_s
hrmf_p42_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JR NC,hrmf_near_ldir_s
        JP hrmf_far_ldir_s
hrmf_p43_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b43_s
hrmf_p44_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b44_s
hrmf_p45_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b45_s
hrmf_p46_s:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        JP hrmf_b46_s
; The displacement code of a match of 16 to 255 bytes, C = the length.
hrmf_disp_ldir_s:
        ADD A,A
        JR C,hrmf_far_ldirz_s
hrmf_near_ldir_s:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        JR hrmf_ldir_s
hrmf_far_ldirz_s:
        JR Z,hrmf_p42_s
hrmf_far_ldir_s:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p43_s
hrmf_b43_s:
        RL B
        ADD A,A
        JR Z,hrmf_p44_s
hrmf_b44_s:
        RL B
        ADD A,A
        JR Z,hrmf_p45_s
hrmf_b45_s:
        RL B
        ADD A,A
        JR Z,hrmf_p46_s
hrmf_b46_s:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        LD B,0
hrmf_ldir_s:                     ; LDIR takes 21 T-states a byte, LDI 16: the
        ADD HL,DE               ; bits 0 to 2 of the length first, then
        BIT 0,C                 ; blocks of eight LDIs
        JR Z,hrmf_ld2_s
        LDI
hrmf_ld2_s:
        BIT 1,C
        JR Z,hrmf_ld4_s
        LDI
        LDI
hrmf_ld4_s:
        BIT 2,C
        JR Z,hrmf_ld8_s
        LDI
        LDI
        LDI
        LDI
hrmf_ld8_s:
        INC C                   ; B is 0: none left after a length below 8
        DEC C
        JR Z,hrmf_copied_s
hrmf_ld8l_s:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        JP PE,hrmf_ld8l_s
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
hrmf_chain_s:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hrmf_copied_s:
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JP C,hrmf_litz_s
        ADD A,A
        JP C,hrmf_threez_s
        ADD A,A
        JP C,hrmf_twoz_s
        JP hrmf_one_s
        ENDIF
hrmf_end:
        IF ZXHEADER
        POP AF                  ; 0x10 0x10
        POP AF
        EX DE,HL                ; the five bytes from the stack, last first
        LD BC,5
        ADD HL,BC
        LD D,H
        LD E,L
hrmf_tail:
        DEC HL
        POP AF
        LD (HL),A
        DEC C
        JR NZ,hrmf_tail
        ENDIF
        RET

        IF BITS16
        ELSE
; Hands out the last bit of the byte and loads the next one.
hrmf_load:
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        RET
        ENDIF
