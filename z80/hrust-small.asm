; Hrust 1.x depacker, size first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, AF', BC', DE'; with 8-bit groups BC' and DE' keep
;           all but B' and E'. IX, IY and HL' are left alone.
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
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: A holds the current group's bits followed by a sentinel 1 that
; stands where the group's last bit was; that last bit waits in bit 0 of E'.
; So the sentinel drops out exactly when the last bit is asked for: the
; reader then hands out the kept bit and loads the next group at once.
; With 16-bit groups, C' holds the group's second byte until its turn and
; D' counts the two halves. B' is the expandable displacement class's high
; bits as a sentinel byte: its top zero bits, one per high bit read, end
; with a 1 that drops out after the last.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 330 bytes, 8 = 318, 16be = 331, 16le-zxh = 361
;   speed: 129.4 T/byte over the corpus, worst file 191.4 T/byte
;          (font_gdc_4fonts_4x768.bin)
;   stack: 6 bytes besides the return address; 18 with the ZX header

hsts_depack:
        IF ZXHEADER
        LD A,6                  ; the header as 6 words on the stack, read in
hsts_header:                    ; order: the tail bytes are the last 3
        LD C,(HL)
        INC HL
        LD B,(HL)
        INC HL
        PUSH BC
        DEC A
        JR NZ,hsts_header
        ENDIF
        EXX
        LD B,0x7F               ; 2 high bits in the expandable class
        EXX
        CALL hsts_load
        LDI                     ; the first byte is stored as it is
hsts_main:
        ADD A,A
        CALL Z,hsts_pop
        JR NC,hsts_0
        LDI                     ; 1: a literal
        JR hsts_main

hsts_0:
        CALL hsts_getbit
        JR C,hsts_01
        CALL hsts_getbit
        JR C,hsts_001
        LD BC,1                 ; 000: one byte from 1 to 8 back
        PUSH BC
        LD C,0x3F
hsts_short:                     ; C: the preset for a short displacement
        CALL hsts_getbits
        LD B,0xFF
        JP hsts_copy

hsts_001:
        LD BC,2                 ; 001: two bytes
        PUSH BC
        CALL hsts_getbit
        JR NC,hsts_0010
        CALL hsts_getbit
        LD C,0x0F
        JR C,hsts_short         ; 00111: 5 bits
        LD C,(HL)               ; 00110: a byte
        INC HL
        LD B,0xFF
        EX AF,AF'
        LD A,C
        CP 0xE0
        JP C,hsts_copy_a
        POP BC                  ; no copy of two bytes after all
        CP 0xFE
        JP NZ,hsts_three_even
        EX AF,AF'               ; 0xFE: one more high bit from now on
        EXX
        SRL B
        EXX
        JR hsts_main

hsts_0010:
        CALL hsts_getbit        ; 00101: 257 to 512 back, 00100: 513 to 768
        LD B,0xFD
        JR NC,hsts_0010_b
        INC B
hsts_0010_b:
        LD C,(HL)
        INC HL
        JP hsts_copy

hsts_01:
        CALL hsts_getbit
        LD BC,3
        JR NC,hsts_length       ; 010: 3 bytes
        CALL hsts_getbit
        JR C,hsts_0111
        CALL hsts_getbit
        LD C,4
        JR C,hsts_length        ; 01101: 4 bytes
        CALL hsts_getbit
        JP C,hsts_three_short   ; 011001
        CALL hsts_getbit
        JP C,hsts_run           ; 0110001
        LD C,2                  ; 0110000: 7 bits
        CALL hsts_getbits
        EX AF,AF'
        LD A,C
        CP 15
        JP Z,hsts_end
        JR NC,hsts_long
        LD B,C                  ; below 15: the high byte of the length
        LD C,(HL)
        INC HL
hsts_long:
        EX AF,AF'
        JR hsts_length

hsts_0111:
        CALL hsts_getbit
        LD C,5
        JR NC,hsts_length       ; 01110: 5 bytes
        INC C                   ; 01111: 6 bytes and up to three pairs
        LD B,3
hsts_pair:
        CALL hsts_getbit
        JR NC,hsts_pair_0
        INC C
        INC C
        CALL hsts_getbit
        JR NC,hsts_pairs_done
        INC C
        DJNZ hsts_pair
        JR hsts_pairs_done
hsts_pair_0:
        CALL hsts_getbit
        JR NC,hsts_pairs_done
        INC C
hsts_pairs_done:
        LD B,0

hsts_length:                    ; BC: the length; the displacement follows
        PUSH BC
        CALL hsts_getbit
        JR C,hsts_disp_1
        CALL hsts_getbit
        LD B,0xFE
        LD C,(HL)
        INC HL
        JR NC,hsts_copy         ; 00: 257 to 512 back
        INC B                   ; 01: 33 to 256 back, or a three-byte code
        EX AF,AF'
        LD A,C
        CP 0xE0
        JR C,hsts_copy_a
        POP BC                  ; the length read is void
        XOR 0x80                ; the odd key: rotated, it flips bit 0
hsts_three_even:
        RLCA
        XOR 2
        SUB 15
        LD C,A
        EX AF,AF'
        JR hsts_three

hsts_disp_1:
        CALL hsts_getbit
        LD C,0x0F
        JP NC,hsts_short        ; 10: 5 bits
        EXX                     ; 11: the expandable class
        PUSH BC
        EXX
        POP BC
        LD C,B
        CALL hsts_getbits
        LD B,C
        LD C,(HL)
        INC HL
        JR hsts_copy

hsts_copy_a:
        EX AF,AF'
hsts_copy:                      ; BC: the displacement; the length on the stack
        EX (SP),HL
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        POP BC
        LDIR
        POP HL
        JP hsts_main

hsts_three_short:
        LD C,0x1F
        CALL hsts_getbits
hsts_three:                     ; C: the displacement, 1 to 79 back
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
        JP hsts_main

hsts_run:
        LD C,0x10
        CALL hsts_getbits
        EX AF,AF'
        LD A,C
        ADD A,A
        ADD A,12
        LD C,A
        EX AF,AF'
        LD B,0
        LDIR
        JP hsts_main

hsts_end:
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

hsts_getbits:                   ; shifts bits into C until its preset 1 drops out
        CALL hsts_getbit
        RL C
        JR NC,hsts_getbits
        RET

hsts_getbit:
        ADD A,A
        RET NZ
hsts_pop:                       ; the sentinel dropped out: the kept bit is next
        EXX
        LD A,E
        RRA
        IF BITS16
        LD A,C
        LD E,A
        DEC D
        EXX
        JR Z,hsts_set           ; first half done: the second byte's turn
        ELSE
        EXX
        ENDIF
hsts_load:                      ; the next group; carry is kept
        IF BITS16
        IF BIGEND
        LD A,(HL)
        INC HL
        EXX
        LD E,A
        EXX
        LD A,(HL)
        INC HL
        EXX
        LD C,A
        LD A,E
        ELSE
        LD A,(HL)
        INC HL
        EXX
        LD C,A
        EXX
        LD A,(HL)
        INC HL
        EXX
        LD E,A
        ENDIF
        LD D,1
        EXX
        ELSE
        LD A,(HL)
        INC HL
        EXX
        LD E,A
        EXX
        ENDIF
hsts_set:
        SET 0,A
        RET
