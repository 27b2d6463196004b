; Hrust 1.x depacker, size first.
;
; Entry:    HL = first byte of the packed file, DE = where the result goes.
; Exit:     DE = one past the last byte written.
; Clobbers: AF, BC, HL, BC'; with 16-bit groups also AF'. IX, IY, DE' and
;           HL' are left alone.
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
; Bits: A holds the bits of the current byte of the group followed by a
; sentinel 1 that stands where the byte's last bit was; the whole byte waits
; in B', and RR B hands out that last bit when the sentinel drops out. So a
; byte ends exactly when its last bit is asked for, and at a group's end the
; next group is loaded at once. With 16-bit groups the byte with the later
; bits waits in A' with carry clear; A' is the spent reservoir, with carry
; set, when none waits. C' is the expandable displacement class's high bits
; as a sentinel byte: its top zero bits, one per high bit read, end with a 1
; that drops out after the last.
;
; After the flag 0 and the bits 1x, the rest of the length is 2-bit groups:
; B counts the groups of 3 after 011 less one, four of them at most, and the
; length is 3 for each plus the last group; a first group of 0 (01100) opens
; the three-byte code, the run and the long length. The displacement class
; of a match sits one above the two-byte match's: C = 0xFD + the class after
; a length (0 for the expandable class), 0xFC + the class after 001.
;
; Measured figures (z80run; T-states summed over the corpus files below
; 45 000 bytes, default layout, interrupts off):
;   size:  16le = 245 bytes, 8 = 238, 16be = 246, 16le-zxh = 279
;   speed: 125.5 T/byte over the corpus, worst file 181.2 T/byte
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
        LD C,0x7F               ; 2 high bits in the expandable class
        EXX
        CALL hsts_load
hsts_literal:
        LDI
hsts_loop:
        ADD A,A
        CALL Z,hsts_next
        JR C,hsts_literal
        ADD A,A
        CALL Z,hsts_next
        JR NC,hsts_00
        ADD A,A
        CALL Z,hsts_next
        LD BC,3
        JR NC,hsts_push
hsts_group:
        CALL hsts_getbits2
        JP PO,hsts_last
        JR Z,hsts_zero
        INC B
        BIT 2,B
        JR Z,hsts_group
        DEC B
hsts_zero:
        INC B
        DJNZ hsts_last
hsts_special:
        CALL hsts_getbit
        LD C,0x1F
        JR C,hsts_4bits
        CALL hsts_getbit
        LD C,0x10
        INC B
        JR C,hsts_4bits
        LD C,2
        CALL hsts_getbits
        LD B,A
        LD A,C
        CP 15
        IF ZXHEADER
        JP Z,hsts_end
        ELSE
        RET Z
        ENDIF
        LD A,B
        LD B,0
        JR NC,hsts_long_x
        LD B,C
        LD C,(HL)
        INC HL
hsts_long_x:
        JR hsts_push
hsts_last:
        INC B
hsts_sum:
        INC C
        INC C
        INC C
        DJNZ hsts_sum
hsts_push:
        PUSH BC
hsts_match:
        LD C,0x7F
        CALL hsts_getbits
        INC C
        JR Z,hsts_far
hsts_class:
        INC C
        JR Z,hsts_disp5
hsts_byte:
        LD B,C
        INC C
        LD C,(HL)
        INC HL
        JR NZ,hsts_copy
        PUSH AF
        LD A,C
        CP 0xE0
        JR NC,hsts_coded
        POP AF
hsts_copy:
        EX (SP),HL
        PUSH HL
        LD H,B
        LD L,C
        ADD HL,DE
        POP BC
        LDIR
hsts_tail:
        POP HL
hsts_next_code:
        JR hsts_loop
hsts_4bits:
        CALL hsts_getbits
        DJNZ hsts_three
        RL C
        LDIR
        LD C,11
        LDIR
        JR hsts_next_code
hsts_00:
        CALL hsts_getbit
        LD BC,1
        JR NC,hsts_near1
        INC C
        PUSH BC
        LD C,0x7F
        CALL hsts_getbits
        JR hsts_class
hsts_near1:
        PUSH BC
        LD C,0x3F
        DEFB 0xDA               ; JP C over the next two bytes: carry is clear
hsts_disp5:
        LD C,0x0F
hsts_near:
        CALL hsts_getbits
        LD B,0xFF
        JR hsts_copy

hsts_far:
        EXX
        PUSH BC
        EXX
        POP BC
        CALL hsts_getbits
        JR hsts_byte

hsts_coded:
        RLCA
        POP BC
        EX (SP),HL
        XOR L
        POP HL
        INC A
        JR Z,hsts_expand
        SUB 16
        LD C,A
        LD A,B
hsts_three:
        LD B,(HL)
        INC HL
        PUSH HL
        LD H,0xFF
        LD L,C
        ADD HL,DE
        LDI
        EX DE,HL
        LD (HL),B
        INC HL
        EX DE,HL
        INC HL
        LDI
        JR hsts_tail

hsts_expand:
        LD A,B
        EXX
        SRL C
        EXX
        JR hsts_next_code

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

hsts_getbits2:
        LD C,0x40
hsts_getbits:
        ADD A,A
        CALL Z,hsts_next
        RL C
        JR NC,hsts_getbits
        RET

hsts_getbit:
        ADD A,A
        RET NZ
hsts_next:
        IF BITS16
        EX AF,AF'
        JR NC,hsts_use
hsts_load:
        LD A,(HL)
        INC HL
        IF BIGEND
        EX AF,AF'
        LD A,(HL)
        INC HL
        OR A
        EX AF,AF'
        ELSE
        OR A
        EX AF,AF'
        LD A,(HL)
        INC HL
        ENDIF
        ELSE
hsts_load:
        LD A,(HL)
        INC HL
        ENDIF
hsts_use:
        EXX
        RR B
        LD B,A
        SET 0,A
        EXX
        RET
