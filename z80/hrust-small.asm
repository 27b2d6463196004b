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
; Checks:   none; the stream is taken to be one zirp wrote (no length 0 in
;           the long form, at most 6 expansion codes, a coded displacement
;           byte after the class 01 only after the length 3, no high byte
;           0xFF in the expandable class).
;
; Switches: BITS16 0 = 8-bit groups, 1 = 16-bit groups (then BIGEND 1 =
;           high byte first); ZXHEADER 1 = the file starts with the 12-byte
;           header (16-bit groups, low byte first only).
;
; Bits: A holds the bits of the current group (of its current byte with
; 16-bit groups) followed by a sentinel 1 that stands where the byte's last
; bit was; that last bit waits in bit 0 of E'. So the sentinel drops out
; exactly when the last bit is asked for: the reader then hands out the
; kept bit and, at a group's end, loads the next group at once.
; With 16-bit groups, C' holds the group's second byte until its turn and
; D' counts the two halves. B' is the expandable displacement class's high
; bits as a sentinel byte: its top zero bits, one per high bit read, end
; with a 1 that drops out after the last.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 249 bytes, 8 = 237, 16be = 250, 16le-zxh = 283
;   speed: 129.5 T/byte over the corpus, worst file 187.8 T/byte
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
hsts_literal:                   ; the first byte is stored as it is, then
        LDI                     ; each literal (1)
hsts_main:
        ADD A,A
        CALL Z,hsts_pop
        JR C,hsts_literal

hsts_0:
        ADD A,A
        CALL Z,hsts_pop
        JR NC,hsts_00
hsts_01:
        ADD A,A
        CALL Z,hsts_pop
        LD BC,3
        JR NC,hsts_match        ; 010: 3 bytes
        EX AF,AF'
        LD A,C

; After 011 the codes go on in pairs of bits: each pair 11 adds 3 (up to
; 15), the first other pair p ends the count, and the sum is the length
; (01101 to 01111111111), but 3 stands for 01100. A' keeps the sum.
hsts_pair:
        EX AF,AF'
        LD C,0x7F
        CALL hsts_getbits       ; C = 0xFC + p
        EX AF,AF'
        ADD A,C
        ADD A,4
        INC C
        JR NZ,hsts_v
        CP 15
        JR C,hsts_pair
hsts_v:                         ; A = the sum, B = 0 since LD BC,3
        LD C,A
        CP 3
        JR NZ,hsts_match_x
        EX AF,AF'               ; 01100
        CALL hsts_getbit
        LD C,0x1F               ; 011001: three bytes, 4 bits
        JR C,hsts_4bits
        CALL hsts_getbit
        LD C,0x10               ; 0110001: a run, 4 bits
        JR C,hsts_4bits
        LD C,2                  ; 0110000: 7 bits
        CALL hsts_getbits
        EX AF,AF'
        LD A,C
        CP 15
        IF ZXHEADER
        JP Z,hsts_end
        ELSE
        RET Z                   ; the end marker
        ENDIF
        JR NC,hsts_match_x      ; 16 and up: the length itself
        LD B,C                  ; below 15: the high byte of the length
        LD C,(HL)
        INC HL
hsts_match_x:
        EX AF,AF'
hsts_match:                     ; BC: the length
        PUSH BC
        LD C,0x7F
        CALL hsts_getbits       ; C = 0xFC + the class
        INC C                   ; a match's classes sit one above the
        JR Z,hsts_far           ; two-byte match's: 11 is the expandable one
hsts_class:                     ; 0xFF: 5 bits, 0xFE: 33 to 256 back,
        INC C                   ; 0xFD: 257 to 512, 0xFC: 513 to 768
        JR Z,hsts_disp_5
hsts_byte:                      ; C: the high byte of the displacement
        LD B,C
        INC C
        LD C,(HL)               ; flags still from INC C: Z for the class
        INC HL                  ; that may hold a coded byte
        JR NZ,hsts_copy
        EX AF,AF'
        LD A,C
        CP 0xE0
        JR NC,hsts_coded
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
hsts_next:
        JR hsts_main

hsts_00:
        CALL hsts_getbit
        LD BC,1
        JR NC,hsts_1_2
        INC C                   ; 001: two bytes (INC keeps the carry)
hsts_1_2:
        PUSH BC
        LD C,0x3F
        JR NC,hsts_short        ; 000: one byte from 1 to 8 back
        LD C,0x7F               ; 001: a class of two bits
        CALL hsts_getbits
        JR hsts_class
hsts_disp_5:
        LD C,0x0F
hsts_short:                     ; C: the preset of a short displacement
        CALL hsts_getbits
        LD B,0xFF
        JR hsts_copy

hsts_far:                       ; the expandable class
        EXX
        PUSH BC
        EXX
        POP BC
        LD C,B
        CALL hsts_getbits       ; C = the high byte: never 0xFF, as zirp
        JR hsts_byte            ; takes 01 for those

hsts_4bits:
        CALL hsts_getbits
        BIT 7,C                 ; 0xF0 + x is the displacement, x the run's
        JR NZ,hsts_three
        RL C                    ; 2x + 12 bytes: 2x + 1 (the preset's 1
        LDIR                    ; comes back in from carry) and then 11
        LD C,11
        LDIR
        JR hsts_next

hsts_coded:                     ; 0xE0 and up: no match after all
        POP BC                  ; C = 2 after 00110, 3 after 010 and class 01
        RLCA                    ; (zirp writes the coded byte only there),
        XOR C                   ; which is the key; 0xFF only for 0xFE after
        INC A                   ; 00110, the expansion
        JR Z,hsts_expand
        SUB 16
        LD C,A
        EX AF,AF'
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
        JR hsts_next

hsts_expand:                    ; 0xFE: one more high bit from now on
        EX AF,AF'
        EXX
        SRL B
        EXX
        JR hsts_next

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
        RET
        ENDIF

hsts_getbits:                   ; shifts bits into C until its preset 1 drops out
        ADD A,A
        CALL Z,hsts_pop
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
