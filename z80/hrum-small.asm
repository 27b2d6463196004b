; Hrum 3.5 depacker, size first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, AF', BC', DE'. IX, IY and HL' are left alone.
; Stack:    6 bytes besides the return address (two nested calls for a bit
;           and the first byte of a group on its way to D'; 4 with 8-bit
;           groups); the ZX header adds 14 (its seven bytes, one push each).
; Size:     126 bytes (default layout); see the table below.
; Speed:    125.5 T-states per output byte (default layout); see below.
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
; with a sentinel in the place of that bit, so A becomes zero when the
; lowest bit is asked for. That bit is kept in C' (the whole byte, shifted
; out by RR C); with 16-bit groups D' holds the byte with the later bits
; and B' counts the bytes of the group still to hand over. So the next
; group is read in the very step that hands out the last bit of a group.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, interrupts off):
;   size:  16le = 126 bytes, 16le-zxh = 149, 8 = 116, 16be = 127
;   speed: 16le 125.5 T/byte, worst file 175.8 T/byte
;          (font_gdc_4fonts_4x768.bin, short matches throughout);
;          16le-zxh 125.5, 8 121.3, 16be 125.8

hrms_depack:
        IF ZXHEADER
        LD B,7                  ; the data's last five bytes and 0x10 0x10,
hrms_head:                      ; kept on the stack: in place they are
        LD A,(HL)               ; overwritten
        INC HL
        PUSH AF
        DJNZ hrms_head
        ENDIF
        EXX
        CALL hrms_load
hrms_literal:
        LDI                     ; the first byte comes raw; then each literal
hrms_loop:
        ADD A,A                 ; the flag bit without a call: the most
        CALL Z,hrms_next        ; frequent read
        JR C,hrms_literal
; 0 and two bits p: 00, 01, 10 are the matches of 1, 2, 3 bytes (length
; p + 1), 11 a longer one. The length is kept in A' until the copy.
        CALL hrms_getbits2      ; Z: p = 0
        EX AF,AF'
        LD A,C
        INC A
        EX AF,AF'               ; the flags of the read come back
        LD B,0xFF               ; the high byte of a near displacement
        JR Z,hrms_near1
        DEC C
        JR Z,hrms_byte          ; 001: two bytes, displacement byte - 256
        DEC C
        JR Z,hrms_disp          ; 010: three bytes
; 011: 2-bit groups g, the length is 3 plus their sum; the next group is
; read while the last was 3, four at most. A first group of 0 gives the
; length in a byte instead, and the length byte 0 ends the stream. A' is 4
; here, one more than the length so far.
        LD B,4
hrms_group:
        CALL hrms_getbits2      ; Z: g = 0; parity even: g = 0 or 3
        EX AF,AF'
        ADD A,C
        EX AF,AF'
        JP PO,hrms_sum
        JR Z,hrms_sum
        DJNZ hrms_group
hrms_sum:
        EX AF,AF'
        DEC A
        CP 3                    ; still 3: the first group was 0
        JR NZ,hrms_length
        LD A,(HL)
        INC HL
        OR A
        JR Z,hrms_end
hrms_length:
        EX AF,AF'
; A displacement code: 0 and a byte (byte - 256), or 1, four bits h and a
; byte (h * 256 + byte - 4096).
hrms_disp:
        CALL hrms_getbit
        LD B,0xFF
        JR NC,hrms_byte
        LD C,0x1F               ; four bits with a marker: C = 0xF0 + h
        CALL hrms_getbits
        LD B,C
hrms_byte:
        LD C,(HL)
        INC HL
hrms_copy:
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        EX AF,AF'
        LD C,A
        EX AF,AF'
        LD B,0
        LDIR
        POP HL
        JR hrms_loop
; 000: one byte, three bits v: displacement v - 8.
hrms_near1:
        LD C,0x3F               ; three bits with a marker: C = 0xF8 + v
        CALL hrms_getbits
        JR hrms_copy

        IF ZXHEADER
hrms_end:
        POP AF                  ; 0x10 0x10
        POP AF
        EX DE,HL                ; the five bytes from the stack, last first
        LD BC,5
        ADD HL,BC
        LD D,H
        LD E,L
hrms_tail:
        DEC HL
        POP AF
        LD (HL),A
        DEC C
        JR NZ,hrms_tail
        RET
        ENDIF

; Shifts bits into C until the marker bit, the highest set bit of C on entry,
; comes out into carry; from hrms_getbits2, two bits.
hrms_getbits2:
        LD C,0x40
hrms_getbits:
        CALL hrms_getbit
        RL C
        JR NC,hrms_getbits
        IF ZXHEADER
        ELSE
hrms_end:                       ; the end marker returns from here
        ENDIF
        RET

; The next bit in carry.
hrms_getbit:
        ADD A,A
        RET NZ
hrms_next:
        EXX                     ; the sentinel went out: the kept lowest bit
        RR C
        IF BITS16
        DJNZ hrms_half
hrms_load:
        LD B,2
        EXX
        LD A,(HL)
        INC HL
        PUSH AF                 ; the first byte of the group goes to D'
        LD A,(HL)
        INC HL
        EXX
        IF BIGEND
        LD D,A                  ; the high byte came first
        POP AF
        ELSE
        POP DE                  ; the low byte came first, its bits later
        ENDIF
        DEFB 0x0E               ; LD C,n: skips the byte below
hrms_half:
        LD A,D
        LD C,A
        ELSE
hrms_load:
        EXX
        LD A,(HL)
        INC HL
        EXX
        LD C,A
        ENDIF
        SET 0,A                 ; the sentinel, in place of the kept bit
        EXX
        RET
