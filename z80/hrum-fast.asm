; Hrum 3.5 depacker, speed first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, IX, AF', C'. IY and the other alternate registers
;           are left alone.
; Stack:    2 bytes besides the return address (the stream pointer during a
;           copy, or a call of the group load); the ZX header adds 14 (its
;           seven bytes, one push each).
; Size:     1289 bytes (default layout); see the table below.
; Speed:    67.0 T-states per output byte (default layout); see below.
; ROM:      yes, no self-modifying code and no variables.
; Interrupts may stay enabled: nothing is kept below SP.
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
; JR Z to a stub of its own); only an empty A leaves the straight path.
; With 8-bit groups the lowest bit waits in the carry of F'. With 16-bit
; groups the byte with the later bits waits in A', already with its
; sentinel, and the lowest bit of the byte in A waits in the carry of F',
; whose Z is clear: the first time A runs empty in a group, EX AF,AF' alone
; hands over the bit and the next byte (26 T-states with the stub), and
; leaves Z set in F', so that the second time the stub sees the group used
; up. Then the lowest bit of the later byte comes from C', and the next
; group is read: in line in the stubs of the frequent reads (through B and
; C where they are free), by a call elsewhere.
; Matches of 4 to 15 bytes run down a chain of LDIs that IX points into
; (16 T-states a byte against 21 of LDIR), and the flag of the next code is
; read where each copy ends, without a jump back to the loop.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 1289 bytes, 16le-zxh = 1311, 8 = 760, 16be = 1303
;   speed: 16le 67.0 T/byte, worst file 89.2 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 67.0, 8 64.3, 16be 67.3

hrmf_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrmf_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrmf_head
        ENDIF
        SCF                     ; see hrmf_load
        CALL hrmf_load
        LDI                     ; the first byte comes raw
        JP hrmf_loop
hrmf_p1:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b1
        ENDIF
        CALL hrmf_load
        JP hrmf_b1
hrmf_p2:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b2
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b2
hrmf_p3:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b3
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b3
hrmf_p4:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b4
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b4
hrmf_p5:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b5
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b5
hrmf_loop:
        ADD A,A                 ; 1: a literal
        JR Z,hrmf_p1
hrmf_b1:
        JR NC,hrmf_match
hrmf_literal:
        LDI
        ADD A,A
        JR Z,hrmf_p2
hrmf_b2:
        JR NC,hrmf_match
        LDI
        ADD A,A
        JR Z,hrmf_p3
hrmf_b3:
        JR NC,hrmf_match
        LDI
        ADD A,A
        JR Z,hrmf_p4
hrmf_b4:
        JR NC,hrmf_match
        LDI
        ADD A,A
        JR Z,hrmf_p5
hrmf_b5:
        JR C,hrmf_literal
hrmf_match:
        ADD A,A
        JR Z,hrmf_p6
hrmf_b6:
        JP C,hrmf_three
        ADD A,A
        JR Z,hrmf_p7
hrmf_b7:
        JR C,hrmf_two
; 000: one byte, three bits v: displacement v - 8.
        LD C,0x1F               ; C = 0xF8 + v after three bits
        ADD A,A
        JR Z,hrmf_p8
hrmf_b8:
        RL C
        ADD A,A
        JR Z,hrmf_p9
hrmf_b9:
        RL C
        ADD A,A
        JR Z,hrmf_p10
hrmf_b10:
        RL C
        PUSH HL
        LD L,C
        LD H,0xFF
        ADD HL,DE
        LDI
        POP HL
        ADD A,A                 ; 1: a literal
        JR Z,hrmf_p11
hrmf_b11:
        JP C,hrmf_literal
        JP hrmf_match
hrmf_p6:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b6
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b6
hrmf_p7:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b7
        ENDIF
        CALL hrmf_load
        JP hrmf_b7
hrmf_p8:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b8
        ENDIF
        CALL hrmf_load
        JP hrmf_b8
hrmf_p9:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b9
        ENDIF
        CALL hrmf_load
        JP hrmf_b9
hrmf_p10:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b10
        ENDIF
        CALL hrmf_load
        JP hrmf_b10
hrmf_p11:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b11
        ENDIF
        CALL hrmf_load
        JP hrmf_b11
; 001: two bytes, the displacement byte - 256.
hrmf_two:
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        LDI
        LDI
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JR Z,hrmf_p12
hrmf_b12:
        JP C,hrmf_literal
        JP hrmf_match
hrmf_p12:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b12
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b12
hrmf_three:
        ADD A,A
        JR Z,hrmf_p13
hrmf_b13:
        JP C,hrmf_long
; 010: three bytes and a displacement code.
        ADD A,A                 ; 0 and a byte: byte - 256
        JR Z,hrmf_p14
hrmf_b14:
        JR C,hrmf_three_far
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
        JR Z,hrmf_p15
hrmf_b15:
        JP C,hrmf_literal
        JP hrmf_match
hrmf_p13:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b13
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b13
hrmf_p14:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b14
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b14
hrmf_p15:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b15
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b15
hrmf_three_far:                 ; 1, four bits h and a byte: h * 256 + byte - 4096
        LD B,0x0F               ; B = 0xF0 + h after four bits
        ADD A,A
        JR Z,hrmf_p16
hrmf_b16:
        RL B
        ADD A,A
        JR Z,hrmf_p17
hrmf_b17:
        RL B
        ADD A,A
        JR Z,hrmf_p18
hrmf_b18:
        RL B
        ADD A,A
        JR Z,hrmf_p19
hrmf_b19:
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
        JR Z,hrmf_p20
hrmf_b20:
        JP C,hrmf_literal
        JP hrmf_match
hrmf_p16:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b16
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b16
hrmf_p17:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b17
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b17
hrmf_p18:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b18
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b18
hrmf_p19:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b19
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b19
hrmf_p20:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b20
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b20
; 011: 2-bit groups, the length is 3 plus their sum; the next group comes
; while the last was 3, four at most. Each group is a branch of its own,
; which points IX into the chain of LDIs for its length.
hrmf_long:
        ADD A,A
        JR Z,hrmf_p21
hrmf_b21:
        JR C,hrmf_g1_high
        ADD A,A
        JR Z,hrmf_p22
hrmf_b22:
        LD IX,hrmf_chain+22
        JP C,hrmf_disp
; 01100: the length in a byte, 0 for the end of the stream.
        LD B,0
        LD C,(HL)
        INC HL
        LD IX,hrmf_ldir
        INC C
        DEC C
        JP NZ,hrmf_disp
        JP hrmf_end
hrmf_p21:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b21
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b21
hrmf_p22:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b22
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b22
hrmf_g1_high:
        ADD A,A
        JR Z,hrmf_p23
hrmf_b23:
        LD IX,hrmf_chain+20
        JP NC,hrmf_disp
        ADD A,A
        JR Z,hrmf_p24
hrmf_b24:
        JR C,hrmf_g2_high
        ADD A,A
        JR Z,hrmf_p25
hrmf_b25:
        LD IX,hrmf_chain+18
        JP NC,hrmf_disp
        LD IX,hrmf_chain+16
        JP hrmf_disp
hrmf_p23:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b23
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b23
hrmf_p24:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b24
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b24
hrmf_p25:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b25
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b25
hrmf_g2_high:
        ADD A,A
        JR Z,hrmf_p26
hrmf_b26:
        LD IX,hrmf_chain+14
        JP NC,hrmf_disp
        ADD A,A
        JR Z,hrmf_p27
hrmf_b27:
        JR C,hrmf_g3_high
        ADD A,A
        JR Z,hrmf_p28
hrmf_b28:
        LD IX,hrmf_chain+12
        JP NC,hrmf_disp
        LD IX,hrmf_chain+10
        JP hrmf_disp
hrmf_p26:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b26
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b26
hrmf_p27:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b27
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b27
hrmf_p28:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b28
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b28
hrmf_g3_high:
        ADD A,A
        JR Z,hrmf_p29
hrmf_b29:
        LD IX,hrmf_chain+8
        JP NC,hrmf_disp
        ADD A,A
        JR Z,hrmf_p30
hrmf_b30:
        JR C,hrmf_g4_high
        ADD A,A
        JR Z,hrmf_p31
hrmf_b31:
        LD IX,hrmf_chain+6
        JP NC,hrmf_disp
        LD IX,hrmf_chain+4
        JP hrmf_disp
hrmf_p29:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b29
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b29
hrmf_p30:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b30
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b30
hrmf_p31:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b31
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b31
hrmf_g4_high:
        ADD A,A
        JR Z,hrmf_p32
hrmf_b32:
        LD IX,hrmf_chain+2
        JP NC,hrmf_disp
        LD IX,hrmf_chain+0
; The displacement code of a match of 4 to 255 bytes.
hrmf_disp:
        ADD A,A
        JR Z,hrmf_p33
hrmf_b33:
        JR C,hrmf_far
        PUSH HL
        LD L,(HL)
        LD H,0xFF
        ADD HL,DE
        JP (IX)
hrmf_far:
        LD B,0x0F
        ADD A,A
        JR Z,hrmf_p34
hrmf_b34:
        RL B
        ADD A,A
        JR Z,hrmf_p35
hrmf_b35:
        RL B
        ADD A,A
        JR Z,hrmf_p36
hrmf_b36:
        RL B
        ADD A,A
        JR Z,hrmf_p37
hrmf_b37:
        RL B
        PUSH HL
        LD L,(HL)
        LD H,B
        ADD HL,DE
        JP (IX)
hrmf_ldir:                      ; 16 to 255 bytes, C = the length
        LD B,0
        LDIR
        JR hrmf_copied
hrmf_chain:
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
        LDI
hrmf_copied:
        POP HL
        INC HL
        ADD A,A                 ; 1: a literal
        JR Z,hrmf_p38
hrmf_b38:
        JP C,hrmf_literal
        JP hrmf_match
hrmf_p32:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b32
        ENDIF
        CALL hrmf_load
        JP hrmf_b32
hrmf_p33:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b33
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b33
hrmf_p34:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b34
        ENDIF
        CALL hrmf_load
        JP hrmf_b34
hrmf_p35:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b35
        ENDIF
        CALL hrmf_load
        JP hrmf_b35
hrmf_p36:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b36
        ENDIF
        CALL hrmf_load
        JP hrmf_b36
hrmf_p37:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b37
        ENDIF
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b37
hrmf_p38:
        IF BITS16
        EX AF,AF'
        JP NZ,hrmf_b38
        ENDIF
        IF BITS16
        IF BIGEND
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        LD C,(HL)
        INC HL
        ELSE
        LD C,(HL)               ; the low byte
        INC HL
        LD B,(HL)               ; the high byte, whose bits come first
        INC HL
        ENDIF
        LD A,B
        RR A                    ; its lowest bit in carry; the carry that
        LD A,C                  ; was set turns into a clear Z
        SET 0,A
        EX AF,AF'
        LD A,C
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,B
        SET 0,A
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        JP hrmf_b38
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

; Hands out the last bit of the group and loads the next one.
hrmf_load:
        IF BITS16
        IF BIGEND
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        INC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        DEC HL
        DEC HL
        LD A,(HL)
        INC HL
        INC HL
        SET 0,A
        ELSE
        INC HL
        LD A,(HL)               ; the high byte, whose bits come first
        RR A                    ; its lowest bit in carry; the carry that
        DEC HL                  ; was set turns into a clear Z
        LD A,(HL)
        SET 0,A
        EX AF,AF'
        LD A,(HL)
        INC HL
        EXX
        RR C                    ; the group's last bit
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        ELSE
        LD A,(HL)
        RRCA
        EX AF,AF'               ; the byte's lowest bit in, the old one out
        LD A,(HL)
        INC HL
        SET 0,A
        ENDIF
        RET
